#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include "containers/chartdata.h"
#include "core/program.h"
#include "protocol/pcrprotocolv1.h"
#include "protocol/pcrprotocolv3.8.h"
#include "protocol/pcrprotocolv4.0.h"
#include "utils/pcrconst.h"

// The link between the application and one thermal cycler. It holds what every device
// generation and transport share: the program held for the device, the run's start
// date, the last announced status and the link's flags, with the rules by which they
// change and are announced. A connection lives in one thread and is only called there;
// the getters may be read from any thread, because everything they read is written
// under the connection's lock.
class Connection : public QObject {
    Q_OBJECT

public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Readings of the last device state.
    virtual int step() const = 0;
    virtual int cycle() const = 0;
    virtual int timeInSec() const = 0;
    virtual int stepTimeInSec() const = 0;
    virtual float blockTemp() const = 0;
    virtual float lidTemp() const = 0;
    virtual float probeTemp() const = 0;
    virtual float powerVoltage() const = 0;
    virtual int status() const = 0;
    virtual int error() const = 0;
    virtual int remainingTimeInSec() const = 0;
    virtual bool isPowerSupply() const = 0;
    // Settings and identity of the device.
    virtual bool autoStartOn() const = 0;
    virtual bool isConnected() const = 0;
    virtual QString machineName() const = 0;
    virtual QString modelName() const = 0;
    virtual QString firmwareVersion() const = 0;
    virtual ProgramPtr getProgram() const = 0;
    virtual QString serialNumber() const = 0;
    virtual QString connectionID() const = 0;
    virtual bool isHandleConnected() const;
    virtual bool isDeviceInitialized() const;
    // The initialisation sequence has ended, whatever a transport adds to
    // isDeviceInitialized() (a Bluetooth LE cycler that reports no name is not shown
    // initialised): the one test of the link's connection attempt and of the requests
    // that follow the sequence.
    bool isInitialisationEnded() const { return Connection::isDeviceInitialized(); }
    virtual QDateTime getProgramStartDate() const;
    virtual bool supportsPCRProtocol() const = 0;
    virtual bool supportsHeatBlockProtocol() const = 0;
    virtual bool supportsLinearRampProtocol() const = 0;
    virtual bool supportsFlexProtocol() const = 0;
    virtual bool supportsAutoStart() const = 0;

    bool startDateReceived() const;
    bool isProgramTypeSupported(Program::ProgramType type) const;
    // Called in the connection's thread right after it has handled a request for a new
    // run (a program upload or a reset), whether the request was written or not: tells
    // newRunAsked.
    void markNewRunAsked() { emit newRunAsked(); }

public slots:
    virtual void connectionInit() = 0;
    virtual void sendCurrentProgram() = 0;
    virtual void getProgramFromDevice() = 0;
    virtual void connectDevice() = 0;
    virtual void sendAction(ProtocolV1::Action* action);
    virtual void sendAction(ProtocolV3::Action* action);
    virtual void sendAction(ProtocolV4::Action* action);
    virtual void sendSoftwareSettings(bool initial) = 0;
    virtual void sendMachineSettings() = 0;
    virtual void getMachineSettings() = 0;
    virtual void setMachineName(const QString& newMachineName) = 0;
    virtual void setProgram(ProgramPtr program) = 0;
    virtual void initStartProgram() = 0;
    virtual void setState(const int& state) = 0;
    virtual void setFirmware(const int& major, const int& minor) = 0;
    virtual void setAutoStartOn(const bool& on) = 0;
    virtual void setIsDeviceInitialized(bool isDeviceInitialized);

protected slots:
    virtual void firstPCRStateReceived();

signals:
    void deviceInitFinished() const;
    void dataUpdated() const;
    void chartDataReceived(ChartData data) const;
    void programReceived(QByteArray message, int protocolVersion) const;
    void isHandleConnectedChanged(bool isHandleconnected) const;
    // The device could not be opened: the connection attempt has ended without a handle,
    // so no loss of one will follow.
    void openFailed() const;
    void currentStateChanged(PCRConst::DeviceStatus currentState) const;
    // A request for a new run has been handled: every state and point told before this
    // belongs to the run before it.
    void newRunAsked();
    void startDateChanged();
    // A message of the given type did not reach the device: refused, dropped undelivered
    // or handed in while the link was closed.
    void messageNotSent(int messageType);
    // The run state the user asked for (play, pause, stop or restart) did not reach the
    // device: refused, dropped undelivered, held until dropped, left by a closed link or
    // never taken by the device.
    void runCommandNotSent(int state);
    // A rename or auto-start change that the device did not take within the bounded
    // attempts, or before its link closed, was dropped: the settings held are the
    // device's own again.
    void settingsChangeNotTaken();
    // The device took a settings message carrying this name while a new name was waiting:
    // it is the device's own from now on, even when a later new name is still on its way.
    void machineNameTaken(QString name);
    // The device took a settings message carrying this auto start while a change of it was
    // waiting: it is the device's own from now on, even when a later change is on its way.
    void autoStartTaken(bool on);
    // The initialisation sequence goes on: it sent a request to the device, or a frame of
    // an answer arrived.
    void initialisationProgressed();
    // The initialisation sequence gave up: one of its steps went unanswered in all its
    // attempts.
    void initialisationFailed();
    // The connection attempt did not end with the device initialised within its bound,
    // whatever the device sent: its initialisation was given up. Over USB; over Bluetooth
    // LE the link reports its failed connection itself.
    void attemptTimedOut();
    // The device never answered the request that makes it stream its state: it is never
    // heard of again. Reported by initialisationFailed too.
    void stateStreamNotTaken();

protected:
    // Reports a device that never answered the request for its state stream.
    void stateStreamNotAnswered() {
        emit stateStreamNotTaken();
        emit initialisationFailed();
    }
    virtual void setIsHandleConnected(bool isHandleConnected);
    // The link has closed (the silence watchdog's own reconnection keeps it open): what
    // was asked on it and not yet taken by the device ends here. Called once per close,
    // before the change of the handle is announced.
    virtual void linkClosed() {}
    // Closes the transport and forgets the initialisation; a slot of every leaf class.
    virtual void disconnectHandle() = 0;
    // Updates the start date from the last device state.
    virtual void calculateStartTime() = 0;
    void setCurrentState(PCRConst::DeviceStatus state);
    // The start date := now (UTC) minus the elapsed run time; announced once per life.
    void updateStartTime(int seconds);
    // Makes the start date null, so that the next device state sets it afresh.
    void clearStartDate();
    bool isStartDateNull() const;
    // The start-date rule of a device state: the date is computed afresh when it is
    // null or when the elapsed run time is below recomputeBelow seconds.
    void applyStartDateRule(quint32 elapsedSeconds, quint32 recomputeBelow);
    bool hasFirstPCRStateReceived() const;
    // A new link: the next device state counts as the first one again.
    void clearFirstPCRStateReceived();
    // True when called from the connection's own thread.
    bool inOwnThread() const;
    // Runs call in the connection's thread and returns once it has run. From another
    // thread the call is queued there and waited for; when that thread's event loop ends
    // without running it (the thread was asked to stop), it runs here once the thread
    // has finished. The caller thus never waits on a loop that will not run the call.
    void runInOwnThread(const std::function<void()>& call);
    // Holds program as the connection's program (call with m_lock held for writing).
    // The program it held before is let go in that program's own thread: a program is
    // an object of the application's thread whose details the views watch, so its last
    // reference must not drop in the connection's thread.
    void holdProgram(const ProgramPtr& program);
    static void releaseInItsThread(ProgramPtr program);

    // The reads of the device's program, kept so that a program the device reports is
    // taken as the answer to the read that asked for it. The device answers its reads in
    // the order they were asked, but may leave one unanswered. Called in the connection's
    // thread.
    // A read was handed to the link; it is delivered once the device confirmed it.
    void programReadAsked();
    void programReadDelivered();
    // A read that did not reach the device awaits no answer.
    void programReadNotSent();
    // The link was taken up again without being closed (the silence watchdog's
    // reconnection): the answers to the reads the device had were lost with the old link.
    void programAnswersLost();
    // The user's program is handed to the link, as message (in the form the device
    // reports a program in): the reads awaiting an answer were asked before it, and their
    // answers tell of the program it replaces. The mark lasts as long as the upload: until
    // the program did not reach the device, or until the device answers a read asked
    // after it.
    void programUploadHandedOver(const QByteArray& message);
    // A program the device reported: passed on with programReceived, unless it answers a
    // read asked before the upload under way, which is logged and dropped.
    void relayProgramAnswer(const QByteArray& message, int protocolVersion);
    // A program answer dropped before it was relayed (a late answer to a read asked
    // again) still answers the oldest read.
    void programAnswerDropped();

    // Guards the flags, the start date and every value the getters read.
    mutable QReadWriteLock m_lock;
    int m_timerId;
    ProgramPtr m_program;

private:
    struct ProgramRead {
        bool delivered = false;
        bool beforeUpload = false;
        // Asked before an upload: the program that upload replaced, as far as known, which
        // is what a late answer to this read reports.
        QByteArray replaced;
    };
    // At most this many reads are awaited; an older one is taken as never answered.
    static constexpr int sc_maxProgramReads = 16;

    // The upload under way did not reach the device: the reads asked before it are
    // ordinary reads again, those asked before an earlier upload keep their mark.
    void programUploadEnded();
    // The oldest read the device has that was asked after the upload under way (or while
    // none was), or -1 when there is none.
    qsizetype firstDeliveredReadAfterUpload() const;
    // The read asked before the upload, among the first count awaited, whose late answer
    // message is (it reports the program that upload replaced), or -1 when there is none.
    qsizetype readAnsweredLate(const QByteArray& message, qsizetype count) const;

    // The reads awaiting an answer, oldest first.
    QList<ProgramRead> m_programReads;
    // The program the device holds as far as the link knows it: the last it reported, or
    // the last one handed to it; and, while an upload is under way, the one before it.
    QByteArray m_knownProgram;
    QByteArray m_programBeforeUpload;
    QDateTime m_startDate;
    bool m_firstPCRStateReceived = false;
    bool m_isDeviceInitialized = false;
    bool m_isHandleConnected = false;
    bool m_startDateReceived = false;
    PCRConst::DeviceStatus m_currentState = PCRConst::DS_UNKNOWN;
};
