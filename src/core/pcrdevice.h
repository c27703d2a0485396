#pragma once

#include <QBluetoothDeviceInfo>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include "connection/hiddeviceentry.h"
#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"
#include "core/connectiondata.h"
#include "core/cyclesdata.h"
#include "core/devicedata.h"
#include "core/program.h"
#include "utils/pcrconst.h"

class Connection;
class DeviceStateController;
class ProgramDurationEstimator;
class QThread;
class QTimer;

// One thermal cycler as the application knows it. It owns its connection (and, for
// USB, the thread the connection runs in), the requested and reported run state, the
// program chosen for it and the clone of it sent to the device, and the live data of
// the run it follows: charts, cycle counters, flex part tracking, times and the finish
// bell.
//
// The device lives in the main thread and never calls into a connection that runs in
// another thread: it reads the connection's values through its locked getters and
// hands it everything else by queued invocations, which arrive in the order they were
// made. Signals of a replaced connection are ignored, except its reports of programs
// and run commands it could not deliver: the user is told of those whichever connection
// lost them.
class PCRDevice : public QObject {
    Q_OBJECT

public:
    // The run commands a user gives a device.
    enum class Command { Play, Pause, Stop, Restart };
    Q_ENUM(Command)

    // A USB device from its enumeration entry.
    PCRDevice(const HidDeviceEntry& entry, PCRConst::ConnectionType type,
              QObject* parent = nullptr);
    // A Bluetooth LE device; it is connected later, by connectDevice.
    PCRDevice(const QBluetoothDeviceInfo& info, PCRConst::ConnectionType type,
              QObject* parent = nullptr);
    // An emulated device.
    explicit PCRDevice(PCRConst::ConnectionType type, QObject* parent = nullptr);
    // A device from a stored record, without a connection.
    explicit PCRDevice(const QJsonObject& json, QObject* parent = nullptr);
    ~PCRDevice() override;

    // ---- Stored record ----

    // Keys of a device record, by their reading order.
    static const QMap<int, QString> roleNames;
    // Keys nested in the connection data and in the chart points of a record.
    static const QMap<int, QString> subRoles;
    // True when a device-file record carries every key and the identity that its
    // connection type needs.
    static bool validateDeviceJson(const QJsonObject& json);
    // The device as a record, and as indented JSON text.
    QJsonObject toJsonObject() const;
    QString toJson() const;

    // ---- Identity and connection ----

    void deviceInit();
    void connectDevice();
    void reconnect(const HidDeviceEntry& entry);
    void reconnect();
    void setBleDevice(const QBluetoothDeviceInfo& info);
    void disconnectDevice(bool final);
    bool compare(const HidDeviceEntry& entry) const;
    bool compare(const QBluetoothDeviceInfo& info) const;

    bool isESP32Device() const;
    bool isV1Connection() const;
    bool isBleDevice() const;
    PCRConst::ConnectionType connectionType() const { return m_connectionData.connectionType; }
    QString connectionTypeName() const;
    Connection* connection() const { return m_connection; }
    QThread* connectionThread() const { return m_connectionThread; }
    DeviceStateController* stateController() const { return m_stateController; }
    int deviceId() const { return m_deviceId; }
    // What the log lines about this device are about (LogSubject).
    QString logSubject() const { return QStringLiteral("device %1").arg(m_deviceId); }
    QString hidSerialNumber() const { return m_connectionData.hid_serial_number; }
    QString hidPath() const { return m_connectionData.hid_path; }

    bool isConnected() const;
    bool isConnectionInitialized() const;
    bool isOnline() const;
    bool wasConnected() const;
    bool isConnecting() const { return m_isConnecting; }
    bool isDisconnecting() const { return m_isDisconnecting; }
    bool isDeviceInitialization() const { return m_isDeviceInitialization; }
    bool getEepromBusy() const { return m_eepromBusy; }
    bool getDeviceBusy() const { return m_deviceBusy; }
    QString bleId() const { return m_bleId; }
    QString bleName() const { return m_bleName; }

    Q_INVOKABLE QString machineName() const { return m_deviceData.machineName; }
    // The name the device reports as its own, which notices name it by: a new name given
    // to it counts once the device has taken it.
    Q_INVOKABLE QString reportedName() const {
        return m_renameAwaited ? m_nameBeforeRename : m_deviceData.machineName;
    }
    // The auto start the device holds by its own word: a change on its way counts once
    // the device has taken it.
    Q_INVOKABLE bool reportedAutoStart() const {
        return m_autoStartAwaited ? m_autoStartBeforeChange : m_deviceData.autoStartOn;
    }
    QString model() const { return m_deviceData.modelName; }
    QString serialNumber() const { return m_deviceData.serialNumber; }
    QString firmwareVersion() const { return m_deviceData.firmware; }
    bool autoStartOn() const { return m_deviceData.autoStartOn; }
    DeviceData deviceData() const { return m_deviceData; }
    void setMachineName(const QString& name);
    // A new name given while the device is not online does not reach it: logged, and told
    // through renameNotSent; the device keeps its name.
    void tellRenameNotSent();
    void setModelName(const QString& name);
    void setSerialNumber(const QString& serialNumber);
    void setFirmwareVersion(const QString& firmware);
    void setAutoStartOn(bool on);

    bool isAutoStartSupported() const;
    bool isProgramTypeSupported(Program::ProgramType type) const;
    float lidTemp() const;
    float blockTemp() const;
    float powerVoltage() const;
    bool isPowerSupply() const;

    // ---- Programs and run commands ----

    void setProgram(const ProgramPtr& program);
    void setNullProgram();
    ProgramPtr getProgram() const { return m_program; }
    ProgramPtr getChosenProgram() const { return m_chosenProgram; }
    void setAndRunProgram(const ProgramPtr& program);
    void initProgram();
    Q_INVOKABLE void playClicked();
    Q_INVOKABLE void pauseClicked();
    Q_INVOKABLE void restartClicked();
    Q_INVOKABLE void cancelClicked();
    void setActiveProgram(const ProgramPtr& program);
    bool checkIfProgramIsTheSame(const ProgramPtr& program) const;
    void getProgramFromDevice();
    void markDeviceInitialized() const;

    bool isLoading() const;
    bool isPaused() const;
    bool isStopped() const;
    bool isStartUp() const;
    bool isProtocolFinished() const;
    bool isRunning() const;
    bool isProtocolInProgress() const;
    bool isProtocolProcessing() const;
    bool isFlexProtocol() const;

    // ---- Live run data ----

    int stepNumber() const;
    PCRConst::StepNames currentStepType(int step) const;
    PCRConst::StepNames stepType() const;
    QString stepName() const;
    int stepTime() const;
    bool isInitProtocolPhase() const;
    int flexStepNumber() const { return int(m_flexPartTypes.size()); }
    Program::ProgramType flexStepType() const { return m_flexPartType; }
    QString flexStepName() const;
    bool hadPCRStyleStep() const;
    bool isPCRStyleStep() const;
    PCRConst::DeviceStatus currentStatusType() const;
    QString currentStatusName() const;
    int protocolTimeCount() const;
    int protocolTime() const;
    int protocolEstimatedRunningTime() const;
    int protocolRemainingTime();
    qint64 tempChartTotalTime();
    int finishTime() const { return m_finishTime; }
    QDateTime startDate() const { return m_startDate; }
    int pauseCounter() const { return m_secPauseCounter; }
    int stopCounter() const { return m_secStopCounter; }
    TempChartDataContainer* getTempChartData() { return &m_tempChartData; }
    const TempChartDataContainer* getTempChartData() const { return &m_tempChartData; }
    DnaChartDataContainer* getDnaChartData() { return &m_dnaChartData; }
    const DnaChartDataContainer* getDnaChartData() const { return &m_dnaChartData; }
    CyclesData getCyclesData() const { return m_cyclesData; }
    QList<Program::ProgramType> flexPartTypes() const { return m_flexPartTypes; }
    bool hasDurationEstimator() const { return m_durationEstimator != nullptr; }

    // Cycles above this from a device are taken as this.
    static constexpr int sc_maxDeviceCycle = 0xFFFF;
    static constexpr int sc_deviceInitializationTimeout = 15000; // milliseconds
    static constexpr int sc_threadStopTimeout = 2000;            // milliseconds

signals:
    void dataUpdated();
    void newProgramReceived(QByteArray message, int protocolVersion);
    void eepromBusyChanged(bool busy);
    void deviceBusyChanged(bool busy);
    void deviceUnavailable();
    // The connection could not be made: a Bluetooth LE attempt that failed, or a device
    // that never took the request for its state stream.
    void connectingFailed();
    void protocolNotSent();
    // A run command of the user did not reach the device.
    void commandNotSent(PCRDevice::Command command);
    // The device did not take a rename or auto-start change: it keeps its own.
    void settingsNotChanged();
    // A new name could not be sent: the device was not online.
    void renameNotSent();

private slots:
    void onDeviceBusyChanged(bool busy);
    void onDeviceAvailableChanged(bool available);
    void onDeviceInitFinished();
    void onDeviceInitTimer();
    void onAttemptEnded();
    bool connectionBoundsItsAttempt() const;
    void onIsHandleConnectedChanged(bool handleConnected);
    void onOpenFailed();
    void bleNameChanged(QString newName);
    void setProgramDelayed();

private:
    // Every event delivered to the device, its queued slots among them, is about it: the
    // lines logged meanwhile are of the device's kind (LogSubject).
    bool event(QEvent* event) override;
    // Set-up shared by the constructors.
    void init();
    void setup();
    void setupBleDevice();
    void prepareDeviceInitTimeoutTimer();
    void createProgramDurationEstimator();
    void connectConnectionSignals();
    template <typename BleConnection>
    void connectBleSignals(BleConnection* connection);
    void startConnectionThread();
    void stopConnectionThread();
    // Ends the current connection: its signals stop reaching the device, its handle is
    // closed in its own thread when final, and it is deleted there.
    void deleteConnectionAndHisThread(bool closeHandle);
    // Queues a call of a connection slot by name, in the connection's thread.
    template <typename... Args>
    void invokeOnConnection(const char* method, Args&&... args) const;

    void setIsConnecting(bool connecting);
    void setIsDisconnecting(bool disconnecting);
    void setEepromBusy(bool busy);
    void setDeviceBusy(bool busy);
    void updateDeviceData();
    // A change the connection of the given epoch gave up, told after the device replaced
    // that connection: unless a change went to a later one, or a later one has read the
    // device's own settings, the device is shown with those it held before the change.
    void settingsChangeGivenUpOnReplaced(quint64 epoch);

    void onCurrentStateUpdated(PCRConst::DeviceStatus state);
    void onTempChartDataReceived(const ChartData& point);
    void updateCyclesData();
    void updateDnaChartData();
    void updateFlexProtocolStep();
    void setFinishTime();
    // The reported step limited to the program's steps; 0 without a connection.
    int clampedStep() const;
    int clampedCycle() const;
    void resetAfterForeignProgram();
    // A message did not reach the device; a program that did not is reported.
    void onMessageNotSent(int messageType);
    // Tells that the program the person chose is not the device's: once for each upload
    // (or play or restart) the device is loading, whatever else comes to show it again.
    void tellProgramNotSent();
    // Asks the device for a run state on behalf of the user's command.
    void requestRunState(PCRConst::DeviceStatus state, Command command);
    // The run state asked for did not reach the device: the user is told which command
    // was not done, and the device's reports are believed again.
    void onRunCommandNotSent(int state);
    // Applies the program read back once the connection knows the run's start date.
    void watchStartDate();

    float m_initLidTemp = 25.0F;
    float m_initBlockTemp = 25.0F;
    int m_finishTime = -1;
    int m_secStopCounter = 0;
    int m_secPauseCounter = 0;
    bool m_ranInSession = false;
    bool m_wasConnected = false;
    bool m_disconnectRequested = false;
    QDateTime m_startDate;
    const int m_deviceId;
    // An attempt to initialise the device is under way: a listing of the device does not
    // replace its connection meanwhile.
    bool m_isDeviceInitialization = false;
    QTimer* m_initTimer = nullptr;
    // The current connection's link is open.
    bool m_linkOpen = false;
    // The person was told of an attempt that ran out; not again until the device is
    // initialised or its link closes.
    bool m_attemptFailureTold = false;
    DeviceStateController* m_stateController = nullptr;
    ProgramPtr m_chosenProgram;
    ProgramPtr m_program;
    Connection* m_connection = nullptr;
    TempChartDataContainer m_tempChartData;
    DnaChartDataContainer m_dnaChartData;
    CyclesData m_cyclesData;
    DeviceData m_deviceData;
    ConnectionData m_connectionData;
    HidDeviceEntry m_hidDeviceEntry;
    QBluetoothDeviceInfo m_bleDeviceInfo;
    QThread* m_connectionThread = nullptr;
    int m_flexPartStart = 0;
    int m_flexPartStartIndex = 0;
    Program::ProgramType m_flexPartType = Program::PT_INVALID;
    QList<Program::ProgramType> m_flexPartTypes;
    int m_flexCycle = 0;
    bool m_eepromBusy = false;
    bool m_deviceBusy = false;
    QString m_bleId;
    QString m_bleName;
    bool m_isConnecting = false;
    bool m_isDisconnecting = false;
    ProgramPtr m_pendingProgram;
    // The command that asked for each run state still on its way to the device.
    QMap<PCRConst::DeviceStatus, Command> m_commandsAsked;
    // The state shown before a play or restart showed the run as loading.
    PCRConst::DeviceStatus m_stateBeforeLoading = PCRConst::DS_UNKNOWN;
    // The person was told that the program of the last upload, play or restart did not
    // reach the device.
    bool m_programNotSentTold = false;
    // A new name is on its way to the device, which is still known by the name before.
    bool m_renameAwaited = false;
    QString m_nameBeforeRename;
    // A new auto start is on its way to the device, which still holds the one before.
    bool m_autoStartAwaited = false;
    bool m_autoStartBeforeChange = false;
    // The connection the last new name or auto start was handed to.
    quint64 m_settingsChangeEpoch = 0;
    ProgramDurationEstimator* m_durationEstimator = nullptr;
    // Counts the connections made; a signal of an earlier one is ignored.
    quint64 m_connectionEpoch = 0;
    // Requests for a new run (an upload, a restart) the connection has not handled yet:
    // until it has, the states and points it tells belong to the run before and are
    // ignored. Ends with the connection.
    int m_newRunsAwaited = 0;
    quint64 m_startDateWatchEpoch = 0;
    // Receives the connections' reports of programs, run commands and settings changes they
    // could not deliver, and of the settings the device took. Being apart from the device,
    // it still hears a connection that has been replaced.
    QObject* const m_undeliveredReports = new QObject(this);

    static int m_idIncrement;
};

using PCRDevicePtr = QSharedPointer<PCRDevice>;
using PCRDeviceList = QList<PCRDevicePtr>;

Q_DECLARE_METATYPE(PCRDevicePtr)
