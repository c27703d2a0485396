import QtQuick

// Counts the time since startTime and shows it as "hh:mm:ss" (hours modulo 24).
Item {
    id: root

    property double startTime: 0
    property double runningTime: 0
    property string elapsedTime: "00:00:00"
    property double pausedAt: 0

    signal triggered()
    signal started()
    signal stopped()
    signal paused()
    signal resumed()

    function pad(value) {
        return (value < 10 ? "0" : "") + value
    }

    function getElapsedMSec() {
        if (startTime <= 0)
            return 0
        const now = pausedAt > 0 ? pausedAt : Date.now()
        return Math.max(0, now - startTime)
    }

    function getElapsedSec() {
        return Math.floor(getElapsedMSec() / 1000)
    }

    function getElapsedTime() {
        const seconds = getElapsedSec()
        return pad(Math.floor(seconds / 3600) % 24) + ":" + pad(Math.floor(seconds / 60) % 60) + ":"
                + pad(seconds % 60)
    }

    function refresh() {
        runningTime = getElapsedMSec()
        elapsedTime = getElapsedTime()
    }

    function startTimer() {
        startTime = Date.now()
        pausedAt = 0
        refresh()
        timer.start()
        started()
    }

    function stopTimer() {
        timer.stop()
        refresh()
        stopped()
    }

    function pauseTimer() {
        if (!timer.running)
            return
        pausedAt = Date.now()
        timer.stop()
        refresh()
        paused()
    }

    function resumeTimer() {
        if (pausedAt <= 0)
            return
        startTime += Date.now() - pausedAt
        pausedAt = 0
        timer.start()
        resumed()
    }

    Timer {
        id: timer
        interval: 1000
        repeat: true
        onTriggered: {
            root.refresh()
            root.triggered()
        }
    }
}
