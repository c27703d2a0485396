#pragma once

#include <memory>

#include <QBluetoothDeviceInfo>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include "connection/attemptscounter.h"
#include "connection/hiddeviceentry.h"
#include "core/multiupload.h"
#include "core/pcrdevice.h"
#include "core/program.h"
#include "core/translation.h"
#include "utils/pcrconst.h"

class AppLocalStorage;
class BellController;
class BLEDeviceScanner;
class DeviceChecker;
class DevicesModel;
class DevicesProxyModel;
class LanguageModel;
class NowRunningModel;
class OnlineDevicesModel;
class ProtocolsModel;
class RunningProtocolsModel;

// The central controller that the views talk to. It owns the models, the storage
// object with its thread, the USB poller, the Bluetooth LE scanner and the count of
// failed program read-backs; it turns discovery results into devices, checks and
// starts run requests, carries out the library commands and exports, and writes the
// library file after every change.
class PcrCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        int activeFirmware READ activeFirmware WRITE setActiveFirmware NOTIFY activeFirmwareChanged)
    Q_PROPERTY(bool isChromebook READ isChromebookDevice CONSTANT)
    Q_PROPERTY(bool isDesktop READ isDesktopDevice CONSTANT)
    Q_PROPERTY(bool showDnaChart READ showDnaChart NOTIFY showDnaChartChanged)
    Q_PROPERTY(bool showAnimationGifs READ showAnimationGifs NOTIFY showAnimationGifsChanged)
    Q_PROPERTY(bool isLanguageEnglish READ isLanguageEnglish NOTIFY languageChanged)
    Q_PROPERTY(bool isLanguageFrench READ isLanguageFrench NOTIFY languageChanged)
    Q_PROPERTY(bool isLanguageRussian READ isLanguageRussian NOTIFY languageChanged)
    Q_PROPERTY(bool isLanguageSpanish READ isLanguageSpanish NOTIFY languageChanged)

public:
    enum ActiveFirmware { AF_none = 0, AF_ver_1 = 1, AF_ver_3 = 2, AF_ver_1_AND_ver_3 = 3 };
    Q_ENUM(ActiveFirmware)

    enum RunProgramResult {
        RPR_SUCCESS = 0,
        RPR_PROTOCOL_IS_NULL = 1,
        RPR_NO_DEVICE_SELECTED = 2,
        RPR_OTHER_PROTOCOL_IS_RUNNING = 3,
        RPR_EEPROM_BUSY = 4,
        RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE = 5
    };
    Q_ENUM(RunProgramResult)

    // Read-backs that fail in a row before the user is told.
    static constexpr int sc_maxReadBackAttempts = 5;
    static constexpr int sc_storageStopTimeout = 2000;  // milliseconds
    static constexpr int sc_defaultPollInterval = 2000; // milliseconds

    // pollInterval: the USB poller's period; the application keeps its default.
    explicit PcrCore(QObject* parent = nullptr, int pollInterval = sc_defaultPollInterval);
    ~PcrCore() override;

    // Starts loading the library and the device file on the storage thread.
    void start();

    QObject* bleDevicesProvider() const;
    BLEDeviceScanner* bleScanner() const { return m_bleScanner; }
    LanguageModel* languageModel() const { return m_languageModel; }
    DevicesModel* devicesModel() const { return m_devicesModel; }
    DevicesProxyModel* devicesProxyModel() const { return m_devicesProxyModel; }
    ProtocolsModel* protocolsModel() const { return m_protocolsModel; }
    NowRunningModel* nowRunningModel() const { return m_nowRunningModel; }
    RunningProtocolsModel* runningProtocolsModel() const { return m_runningProtocolsModel; }
    OnlineDevicesModel* onlineDeviceModel() const { return m_onlineDevicesModel; }
    BellController* bellController() const { return m_bellController; }
    DeviceChecker* deviceChecker() const { return m_deviceChecker.get(); }
    AppLocalStorage* localStorage() const { return m_localStorage; }
    QThread* storageThread() { return m_storageThread.get(); }

    int activeFirmware() const { return m_activeFirmware; }
    bool showDnaChart() const;
    bool showAnimationGifs() const;
    // The language in force, whose catalogue the start-up installed: the one stored
    // when the controller was made. The views take their font sizes from it.
    bool isLanguageEnglish() const { return m_language == Translation::EN; }
    bool isLanguageFrench() const { return m_language == Translation::FR; }
    bool isLanguageRussian() const { return m_language == Translation::RU; }
    bool isLanguageSpanish() const { return m_language == Translation::ES; }
    // Puts the stored language in force for the views, as at start.
    void useStoredLanguage();

    // Devices from discovery.
    void createConnectionFromJson(const QJsonObject& deviceJson);
    void createConnectionBluetooth(const QBluetoothDeviceInfo& info);
    void createConnectionUSB(const HidDeviceEntry& entry, PCRConst::ConnectionType type);
    void checkCurrentFirmware();
    void addDeviceToModel(const PCRDevicePtr& device, bool hidden);

    bool supportedByDevice(const ProgramPtr& program, const PCRDevicePtr& device) const;

    Q_INVOKABLE void importProtocols(const QString& importFile);
    Q_INVOKABLE void exportProtocols(const QString& exportFile);
    // The files of the exchange pair that an export to this name would overwrite, so
    // that the user can be asked first.
    Q_INVOKABLE QStringList existingExportFiles(const QString& exportFile) const;
    Q_INVOKABLE void exportV3Protocols(const QString& exportFile);
    Q_INVOKABLE bool exportRunData(const QString& target, int deviceId);
    // The run-data file that an export to this name would overwrite (none or one).
    Q_INVOKABLE QStringList existingRunDataFiles(const QString& target) const;
    Q_INVOKABLE QString getProtocolsAsString() const;
    Q_INVOKABLE QString getV3ProtocolsAsString() const;
    Q_INVOKABLE int addProgram(const QByteArray& programName, const QByteArray& protocolSteps,
                               int programType, bool finalCooling = true);
    Q_INVOKABLE void editProgram(int protocolId, const QString& newName,
                                 const QByteArray& protocolSteps, bool finalCooling = true);
    Q_INVOKABLE int copyProgram(int protocolId);
    Q_INVOKABLE void deleteProgram(int programId);
    Q_INVOKABLE bool canRemoveNowRunning(int deviceId);
    Q_INVOKABLE void removeNowRunning(int deviceId);
    Q_INVOKABLE int runProgram(int programId, bool force, int deviceId = -1);
    Q_INVOKABLE void startMultiUpload(int programId);
    Q_INVOKABLE void setMultiUploadForAll();
    Q_INVOKABLE void uploadSelection();
    Q_INVOKABLE bool checkTabActivation(int deviceId);
    Q_INVOKABLE void setLastActiveTab(int deviceId);
    Q_INVOKABLE int countFlexPcrSteps(const QByteArray& protocolSteps) const;
    Q_INVOKABLE void runOnDevice(int programId, int deviceId);
    Q_INVOKABLE QString tempFileName() const;
    Q_INVOKABLE bool isChromebookDevice() const { return false; }
    Q_INVOKABLE bool isDesktopDevice() const { return true; }
    Q_INVOKABLE void toggleDnaVisibilityButton();
    Q_INVOKABLE void toggleAnimationGifsButton();

public slots:
    void setActiveFirmware(int activeFirmware);

signals:
    void activeFirmwareChanged(int activeFirmware);
    void languageChanged();
    void showRunningProtocolDialog(QString dialogTitle, QString dialogText, int itemId,
                                   int deviceId, bool multiUpload);
    void showInfoDialog(QString dialogTitle, QString dialogText);
    void showWarningDialog(QString dialogTitle, QString dialogText);
    void showRunningScreen();
    // A run request handed the program to this device (once per device of the request).
    void runHandedOver(int deviceId);
    void newProgramAdded(int programId);
    void showDnaChartChanged(bool show);
    void showAnimationGifsChanged(bool show);

private slots:
    void onHidDevicesDetected(QList<HidDeviceEntry> devices, PCRConst::ConnectionType type);
    void onEmulateDevices();
    bool supportedByDevice(int programId, int deviceId) const;
    void startProgram(int programId, PCRDevicePtr device);
    void onNewProgramReceived(QByteArray protocol, int protocolVersion);
    void showDeviceUnavailableDialog();
    void showProtocolNotSentDialog();
    // The sending device did not take a rename or an auto-start change.
    void showSettingsNotChangedDialog();
    // A run command did not reach the sending device.
    void showCommandNotSentDialog(PCRDevice::Command command);
    // A new name could not be sent to the sending device.
    void showRenameNotSentDialog();
    // Writes the whole library to the library file; a failure is shown as a warning.
    void saveLibrary();
    // A settings write failed: told once per run, naming the file.
    void onSettingsWriteFailed(const QString& fileName);
    void onStorageFileSetAside(const QString& path, const QString& keptAs);

private:
    // The last step of a run request, after every check passed.
    int runProgramOnDevice(int programId, const PCRDevicePtr& device);
    // The checks of a run request for a device: busy, support, a running program. Within
    // an upload to several devices (inUpload) a device left out is noted for the
    // upload's warning instead of being told at once.
    int requestRun(const ProgramPtr& program, const PCRDevicePtr& device, bool force,
                   bool inUpload);
    // Ends an upload to several devices, clears every mark and warns once about the
    // devices it left out.
    void finishUpload();
    // The upload's lines for a device gone by its turn, and for one whose turn came
    // after the program was deleted.
    static QString goneText(const QString& machineName);
    static QString deletedText(const QString& machineName);
    // The name the device that sent the signal reports; empty for another sender.
    QString senderName() const;
    // A device's warning text after the name of the device that sent the signal.
    QString withSenderName(const QString& text) const;
    void stopStorageThread();
    void deleteModels();
    QString programsAsString(const QStringList& firmwares) const;
    // Stores the inverted switch; false when it could not be stored.
    static bool toggleSetting(int setting);
    void warnLater(const QString& title, const QString& text);
    // Storage threads that did not end at shut-down, left to end by themselves.
    static void abandonThread(QThread* thread);
    static QList<QThread*>& abandonedThreads();

    int m_activeFirmware = AF_none;
    Translation::LanguageMap m_language = Translation::EN;
    int m_lastActiveTab = -1;
    MultiUpload m_upload;
    LanguageModel* m_languageModel = nullptr;
    DevicesModel* m_devicesModel = nullptr;
    DevicesProxyModel* m_devicesProxyModel = nullptr;
    ProtocolsModel* m_protocolsModel = nullptr;
    NowRunningModel* m_nowRunningModel = nullptr;
    RunningProtocolsModel* m_runningProtocolsModel = nullptr;
    OnlineDevicesModel* m_onlineDevicesModel = nullptr;
    BellController* m_bellController = nullptr;
    AppLocalStorage* m_localStorage = nullptr;
    std::unique_ptr<QThread> m_storageThread = std::make_unique<QThread>();
    bool m_settingsFailureTold = false;
    std::unique_ptr<DeviceChecker> m_deviceChecker;
    BLEDeviceScanner* m_bleScanner = nullptr;
    AttemptsCounter m_attemptsCounter;
};
