.pragma library

// Warnings of the platform that come at times no test controls: on a machine without an
// audio server, Qt Multimedia tells so when its sound system starts and when a bell's
// sound, loaded in Qt's own thread, is ready and its output is made on the main thread;
// on a slow machine, Qt's animation timer writes a line when an animation ends in the
// frame that stops its driver, which is Qt's bookkeeping, not a fault of a view.
const platform = ["PulseAudioService: ", "No audio device detected$",
                  "QUnifiedTimer::stopAnimationDriver: driver is not running$"]

// The messages a test case allows (TestMessages.allow): the platform's and those
// beginning as one of expected (regular expression texts), which the case itself brings
// about; any other warning or critical message of ours fails it.
function allowed(expected) {
    return platform.concat(expected || [])
}

// What the application writes, as it should, on the events that the tests with the real
// controller bring about: each save into the library's own file and a run asked for with
// no device picked.
const librarySaved = "Name of protocols file is empty$"
const noDevicePicked = "RPR_NO_DEVICE_SELECTED$"

// A simulated cycler coming up streams its state before the controller has asked for its
// settings.
const cyclerComingUp = ["PCR state received but device not initialized\\.$"]
// A simulated cycler unplugged: its link's read fails, a poll that listed it just before
// it went opens it again and fails, and a message on its way when it went is not sent.
const cyclerUnplugged = ["HID read error", "Connect device error", "DEVICE NOT CONNECTED: ",
                         "Message of type \\d+ not sent: the link closed$"]
// A simulated cycler that answers late: its thread, like a real cycler, can be kept from
// running past the resend period on a loaded machine, and the link recovers as it should:
// the host sends a frame again, then meets the answer to its first sending.
const cyclerLate = ["Timeout: resend last message: ", "Wrong ID in \\[ACK\\] frame ",
                    "\\[AckMesResp\\] frame for no finished transfer ignored",
                    "\\[Nack\\] frame for no frame in flight ignored"]
// The cyclers a test plugs in and unplugs. A reception given up, a frame outside an
// announced payload or an attempt given up still fails such a test.
const cyclerLink = cyclerComingUp.concat(cyclerUnplugged, cyclerLate)
// A simulated cycler kept silent or busy: besides what a late answer brings, the host
// gives a reception up.
const cyclerUnanswered = cyclerLate.concat(["Reception abandoned: no frame for "])

// What the Devices list writes, as its rules ask, for a connected device of a kind its
// state has no words for: the emulated devices, between their connection and the end of
// their initialisation, which a loaded machine lets the list show.
const emulatedStateUnnamed = "Unhandled enum type, something went wrong\\.$"
