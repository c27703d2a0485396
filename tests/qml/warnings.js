.pragma library

// Warnings of the platform that come at times no test controls: on a machine without an
// audio server, Qt Multimedia tells so when its sound system starts and when a bell's
// sound, loaded in Qt's own thread, is ready and its output is made on the main thread;
// on a slow machine, Qt's animation timer writes a line when an animation ends in the
// frame that stops its driver, which is Qt's bookkeeping, not a fault of a view.
const platform = ["PulseAudioService: ", "No audio device detected$",
                  "QUnifiedTimer::stopAnimationDriver: driver is not running$"]

// The pattern for failOnWarning of a test that fails on the application's warnings:
// every warning but the platform's and those beginning as one of expected (regular
// expression texts), which the test itself brings about.
function ours(expected) {
    return new RegExp("^(?!" + platform.concat(expected || []).join("|") + ").*")
}

// What the application writes, as it should, on the events that the tests with the real
// controller bring about: each save into the library's own file, a run asked for with no
// device picked, and a simulated cycler coming up (a state before its settings), going
// (with a message under way, its link read or opened again as it goes), or answering late
// on a loaded machine (a frame sent again, the answer to its first sending then met, a
// reception given up).
const librarySaved = "Name of protocols file is empty$"
const noDevicePicked = "RPR_NO_DEVICE_SELECTED$"
const cyclerLink = ["PCR state received but device not initialized\\.$",
                    "Message of type \\d+ not sent: the link closed$", "HID read error",
                    "Connect device error", "DEVICE NOT CONNECTED: ", "Timeout: resend last message: ",
                    "Wrong ID in \\[ACK\\] frame ", "\\[AckMesResp\\] frame for no finished transfer ignored",
                    "\\[Nack\\] frame for no frame in flight ignored", "Reception abandoned: no frame for "]

// What the Devices list writes, as its rules ask, for a connected device of a kind its
// state has no words for: the emulated devices, between their connection and the end of
// their initialisation, which a loaded machine lets the list show.
const emulatedStateUnnamed = "Unhandled enum type, something went wrong\\.$"
