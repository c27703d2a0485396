#pragma once

#include <QDebug>
#include <QReadLocker>
#include <QString>
#include <QWriteLocker>

#include "connection/connection.h"
#include "connection/ctpmessages.h"
#include "connection/pendingsettings.h"
#include "logging/logger.h"

// What the connections of every device generation share: the device's last state and
// machine settings, the getters that read them and the firmware version that the
// application sets in them. State and Settings are the generation's state and machine
// settings messages, whose shared fields have the same names in every generation;
// noPower is the generation's error that reports a missing power supply. Both messages
// are guarded by the connection's lock.
template <typename State, typename Settings, auto noPower>
class GenerationConnection : public Connection {
public:
    explicit GenerationConnection(QObject* parent = nullptr)
        : Connection(parent) {}
    // A connection destroyed with its link still up (a Bluetooth LE link closes only
    // after it is gone) ends that link's pending changes as a close does.
    ~GenerationConnection() override {
        if (isHandleConnected()) {
            linkClosed();
        }
    }

    int step() const override {
        QReadLocker locker(&m_lock);
        return int(m_pcrState.step());
    }
    int cycle() const override {
        QReadLocker locker(&m_lock);
        return int(m_pcrState.cycle());
    }
    int timeInSec() const override {
        QReadLocker locker(&m_lock);
        return int(m_pcrState.timeinsec());
    }
    int stepTimeInSec() const override {
        QReadLocker locker(&m_lock);
        return int(m_pcrState.steptimeinsec());
    }
    float blockTemp() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.blocktemp();
    }
    float lidTemp() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.lidtemp();
    }
    float probeTemp() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.probetemp();
    }
    float powerVoltage() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.powervoltage();
    }
    int status() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.status();
    }
    int error() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.error();
    }
    bool isPowerSupply() const override {
        QReadLocker locker(&m_lock);
        return m_pcrState.error() != noPower;
    }
    QString machineName() const override {
        QReadLocker locker(&m_lock);
        return CtpMessages::fromUtf8(m_machineSettings.machinename());
    }
    QString firmwareVersion() const override {
        QReadLocker locker(&m_lock);
        return QStringLiteral("%1.%2")
            .arg(m_machineSettings.firmwaremajorversion())
            .arg(m_machineSettings.firmwareminorversion());
    }
    ProgramPtr getProgram() const override {
        QReadLocker locker(&m_lock);
        return m_program;
    }

    void setFirmware(const int& major, const int& minor) override {
        QWriteLocker locker(&m_lock);
        m_machineSettings.set_firmwaremajorversion(quint32(qMax(0, major)));
        m_machineSettings.set_firmwareminorversion(quint32(qMax(0, minor)));
    }

protected:
    // Gives up the settings change the device has not taken: the device is shown at once
    // with the settings it last confirmed, and the user is told once, whether or not its
    // own settings can be read again afterwards.
    void giveUpSettingsChange() {
        {
            QWriteLocker locker(&m_lock);
            m_pendingSettings.dropFrom(m_machineSettings);
        }
        emit dataUpdated();
        emit settingsChangeNotTaken();
    }

    // A settings message reached the device: the changes it carries are settled, and for
    // each setting with a change waiting, the value it carried is told as the device's own
    // from now on, also when a later change of that setting still waits.
    void settlePendingWith(const Settings& delivered) {
        const PendingSettings::Settled settled = m_pendingSettings.settleWith(delivered);
        if (settled.name) {
            emit machineNameTaken(QString::fromStdString(*settled.name));
        }
        if (settled.autoStart) {
            emit autoStartTaken(*settled.autoStart);
        }
    }

    // A rename or auto-start change the device has not taken cannot reach it once its
    // link has closed: given up, as one the device refused.
    void linkClosed() override {
        m_linkWasClosed = true;
        if (!m_pendingSettings.isEmpty()) {
            qWarning() << "The link closed before the device took the machine settings; "
                          "the change is dropped";
            giveUpSettingsChange();
        }
    }

    // The connection attempt was given up: the device is asked nothing more until its
    // states show that it works, so a change it has not taken cannot go. Given up, as one
    // the device refused, rather than left waiting untold.
    void giveUpChangeOfGivenUpAttempt() {
        if (m_pendingSettings.isEmpty()) {
            return;
        }
        qWarning() << "The connection attempt was given up; the settings change cannot reach "
                      "the device and is dropped";
        giveUpSettingsChange();
    }

    // The attempt is given up: nothing more is asked, and a change waiting is given up.
    void markAttemptGivenUp() {
        m_attemptGivenUp = true;
        // A change waiting to be written cannot go now.
        giveUpWaitingSettings();
    }

    // A state arrived: an initialised device that streams ends the given-up attempt.
    void endGivenUpAttemptOnState() {
        if (!m_attemptGivenUp || !isDeviceInitialized()) {
            return;
        }
        // An initialised device streams on the link whose attempt was given up: it works,
        // and from now on it is asked what it needs as after any initialisation.
        qCInfo(CTPLogs()) << "The device streams its state after its attempt was given up; it "
                             "is asked again what it needs";
        m_attemptGivenUp = false;
    }

    // What the generation does with a settings change waiting as its attempt is given up:
    // by default the change is given up at once. A generation whose write of the change
    // may be on its way gives it up once that write has ended.
    virtual void giveUpWaitingSettings() { giveUpChangeOfGivenUpAttempt(); }

    // A change handed in once the link has closed (asked as it went) cannot reach the
    // device either: given up at once. True when it was. A change handed in before the
    // first link waits for the device's settings.
    bool giveUpOnClosedLink() {
        if (!m_linkWasClosed || isHandleConnected()) {
            return false;
        }
        qWarning() << "The link is closed; the settings change cannot reach the device";
        giveUpSettingsChange();
        return true;
    }

    // Guarded by m_lock (read by the getters from other threads).
    Settings m_machineSettings;
    State m_pcrState;
    // Changes to the settings not yet confirmed by the device; used in the connection's
    // thread only.
    PendingSettings m_pendingSettings;
    bool m_linkWasClosed = false;
    // The attempt was given up (its bound ran out, or a step or the request for the state
    // stream went unanswered in all its attempts): until the next attempt begins, or an
    // initialised device streams on the same link, a late state, confirmation or answer
    // moves nothing on and asks nothing, and a settings change cannot go.
    bool m_attemptGivenUp = false;
};
