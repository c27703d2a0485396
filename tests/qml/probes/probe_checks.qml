import QtQuick
import QtTest
import "../warnings.js" as Warnings

// Probes of the harness's checks, run by tst_qmlchecks as a view test of their own:
// each function skips or not, and its cleanup logs a warning of ours or not.
TestCase {
    id: probe

    name: "HarnessProbe"

    readonly property bool allowed: TestMessages.allow(probe, Warnings.allowed())
    property bool warnInCleanup: false

    function cleanup() {
        if (warnInCleanup)
            console.warn("probe warning after the row")
        warnInCleanup = false
    }

    function test_skipsQuietly() {
        skip("the probe skips")
    }

    function test_skipsThenWarns() {
        warnInCleanup = true
        skip("the probe skips")
    }

    function test_runsThenWarns() {
        warnInCleanup = true
        verify(true)
    }
}
