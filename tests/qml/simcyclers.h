#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "simblebackend.h"
#include "simhidbackend.h"

// Test-only: simulated cyclers of generations 1, 3 and 4 for the view tests against
// the real controller. They are plugged in behind the simulated HID seam, where the
// controller's USB poller finds them, or come into range of the simulated Bluetooth LE
// seam, where the controller's scanner finds them while it scans. The controller talks
// to them over its real connections, with timings scaled down for the tests.
//
// A cycler streams its state as a real one does, on a thread of its own so that it
// keeps its pace while the views hold the main thread, but its run holds still until
// the test lets it go on, so that a test sees every state it asks for. Make this object
// before the controller (it installs the seams and the connection timings) and destroy
// it after the controller.
class SimCyclers : public QObject {
    Q_OBJECT

public:
    // The controller's USB poller period for the tests, in milliseconds.
    static constexpr int sc_pollInterval = 50;

    explicit SimCyclers(QObject* parent = nullptr);
    ~SimCyclers() override;
    SimCyclers(const SimCyclers&) = delete;
    SimCyclers& operator=(const SimCyclers&) = delete;

    // Plugs in a new cycler of the kind "usb 1", "usb 3", "usb 4", "ble 3" or "ble 4"
    // that calls itself name; its number for the calls below, or -1 for an unknown kind.
    Q_INVOKABLE int plug(const QString& kind, const QString& name);
    // The cycler's run goes on by the given seconds, and it sends its state at once.
    Q_INVOKABLE void advance(int cycler, int seconds);
    // The cycler's run goes on to its end.
    Q_INVOKABLE void finish(int cycler);
    // The cycler is unplugged, or goes out of radio range.
    Q_INVOKABLE void unplug(int cycler);
    // The cycler starts afresh and hears nothing more from the host, so that a program
    // sent to it is never acknowledged.
    Q_INVOKABLE void silence(int cycler);
    // While refusing, a cycler of generation 3 or 4 answers every transfer from the host
    // with DeviceBusy, as firmware too busy to take anything; its state streams on.
    Q_INVOKABLE void refuse(int cycler, bool refusing);
    // The run time the cycler reports and the whole time of the program it holds.
    Q_INVOKABLE int elapsed(int cycler) const;
    Q_INVOKABLE int programTime(int cycler) const;
    // The name of the cycler's status ("RUNNING", "PAUSED", "STOPPED", "FINISHED", ...).
    Q_INVOKABLE QString status(int cycler) const;
    Q_INVOKABLE int programsReceived(int cycler) const;
    // The machine name the cycler keeps (a rename reaches it).
    Q_INVOKABLE QString machineName(int cycler) const;
    // Whether the cycler holds auto start on.
    Q_INVOKABLE bool autoStartOn(int cycler) const;
    // How often the finish bell has played in this process.
    Q_INVOKABLE int bellRings() const;

    class Cycler;
    class CyclerThread;

private:
    Cycler* cycler(int number) const;

    SimHidBackend m_hid;
    SimBleBackend m_ble;
    std::unique_ptr<CyclerThread> m_thread;
    std::vector<std::unique_ptr<Cycler>> m_cyclers;
};
