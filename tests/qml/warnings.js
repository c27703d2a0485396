.pragma library

// Warnings of the platform that come at times no test controls: on a machine without an
// audio server, Qt Multimedia tells so when its sound system starts and when a bell's
// sound, loaded in Qt's own thread, is ready and its output is made on the main thread.
const platform = ["PulseAudioService: ", "No audio device detected$"]

// The pattern for failOnWarning of a test that fails on the application's warnings:
// every warning but the platform's and those beginning as one of expected (regular
// expression texts), which the test itself brings about.
function ours(expected) {
    return new RegExp("^(?!" + platform.concat(expected || []).join("|") + ").*")
}
