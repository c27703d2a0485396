#include "pcrcore.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QUrl>

#include "bluetooth/bledevicescanner.h"
#include "bluetooth/bleutils.h"
#include "connection/devicechecker.h"
#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrdevice_p.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "logging/logger.h"
#include "logging/logsubject.h"
#include "models/devicesmodel.h"
#include "models/devicesproxymodel.h"
#include "models/languagemodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "models/runningprotocolsmodel.h"
#include "utils/bellcontroller.h"
#include "utils/crashhandler.h"
#include "utils/systemsleepguard.h"

namespace {
// A path as the file dialogs give it, or a plain path, as a local-file URL.
QUrl toFileUrl(const QString& path) {
    const QUrl url(path);
    if (url.isLocalFile() || url.isEmpty())
        return url;
    return QUrl::fromLocalFile(path);
}
} // namespace

PcrCore::PcrCore(QObject* parent, int pollInterval)
    : QObject(parent)
    , m_deviceChecker(std::make_unique<DeviceChecker>(pollInterval))
    , m_bleScanner(new BLEDeviceScanner(this)) {
    CrashHandler::instance(this);
    new SystemSleepGuard(this);
    m_bellController = BellController::instance();

    m_protocolsModel = new ProtocolsModel(this);
    m_languageModel = new LanguageModel(this);
    useStoredLanguage();
    m_devicesModel = new DevicesModel(m_protocolsModel, this);
    m_devicesProxyModel = new DevicesProxyModel(m_devicesModel, this);
    m_nowRunningModel = new NowRunningModel(m_devicesModel, this);
    m_runningProtocolsModel = new RunningProtocolsModel(m_protocolsModel, m_nowRunningModel, this);
    m_onlineDevicesModel = new OnlineDevicesModel(m_devicesModel, this);

    m_localStorage = new AppLocalStorage();
    m_localStorage->moveToThread(m_storageThread.get());
    m_storageThread->setObjectName(QStringLiteral("storage"));
    m_storageThread->start(QThread::LowestPriority);

    connect(m_localStorage, &AppLocalStorage::loadedDevice, this,
            &PcrCore::createConnectionFromJson);
    connect(m_localStorage, &AppLocalStorage::loadedProtocol, m_protocolsModel,
            &ProtocolsModel::addProtocolFromJson);
    connect(m_localStorage, &AppLocalStorage::loadCompleted, m_deviceChecker.get(),
            &DeviceChecker::start);
    // Queued behind every loaded record: the library is listed in full by now. One line,
    // whatever the size of the library, so that it is never folded with others.
    connect(m_localStorage, &AppLocalStorage::loadCompleted, this, [this] {
        qInfo().nospace() << "Library listed: " << m_protocolsModel->count() << " programs";
    });
    connect(m_onlineDevicesModel, &OnlineDevicesModel::countChanged, this,
            &PcrCore::checkCurrentFirmware);
    checkCurrentFirmware();
    // The poller hands over value copies by a plain queued signal, so its thread
    // never waits on this one.
    connect(m_deviceChecker.get(), &DeviceChecker::hidDevicesDetected, this,
            &PcrCore::onHidDevicesDetected, Qt::QueuedConnection);
    connect(m_bleScanner, &BLEDeviceScanner::deviceDiscovered, this,
            &PcrCore::createConnectionBluetooth);
    connect(m_deviceChecker.get(), &DeviceChecker::emulateDevices, this, &PcrCore::onEmulateDevices,
            Qt::QueuedConnection);

    // The library file follows every change: a write asked for while loading was
    // held and is made now, and changes of favourites and use data are written too.
    connect(m_localStorage, &AppLocalStorage::heldSaveReleased, this, &PcrCore::saveLibrary);
    connect(m_protocolsModel, &ProtocolsModel::storedDataChanged, this, &PcrCore::saveLibrary);
    connect(m_protocolsModel, &ProtocolsModel::recordRefused, this, [this](const QString& name) {
        emit showWarningDialog(
            tr("Protocol not loaded"),
            tr("The protocol \"%1\" could not be read and was left out.").arg(name));
    });
    connect(m_localStorage, &AppLocalStorage::unreadableRecordsKept, this, [this](int count) {
        emit showWarningDialog(tr("Protocols not loaded"),
                               tr("%1 protocol(s) of the library could not be read. They are "
                                  "kept unchanged in the library file.")
                                   .arg(count));
    });

    connect(m_localStorage, &AppLocalStorage::fileSetAside, this, &PcrCore::onStorageFileSetAside);
    const QString settingsKept = AppSettings::keptAsidePath();
    if (!settingsKept.isEmpty() && AppSettings::valuesKept())
        warnLater(tr("Settings file written anew"),
                  tr("Some lines of the settings file could not be kept and were left out; the "
                     "settings were kept. The old file was kept as %1.")
                      .arg(settingsKept));
    else if (!settingsKept.isEmpty())
        warnLater(tr("Settings not loaded"),
                  tr("The settings file could not be read; the default settings are used. The "
                     "old file was kept as %1.")
                      .arg(settingsKept));
    const QString settingsLeft = AppSettings::leftInPlacePath();
    if (!settingsLeft.isEmpty()) {
        // Every write of this run is refused; this notice already says so.
        m_settingsFailureTold = true;
        warnLater(tr("Settings not loaded"),
                  tr("The settings file %1 could not be read and could not be set aside. The "
                     "default settings are used, and changed settings are not kept.")
                      .arg(settingsLeft));
    }
    connect(AppSettings::instance(), &AppSettings::writeFailed, this,
            &PcrCore::onSettingsWriteFailed);

    // The display switches follow the language at every start.
    const bool show = !AppSettings::isLanguageFrench();
    AppSettings::setValue(AppSettings::ShowDnaChart, show);
    AppSettings::setValue(AppSettings::ShowAnimationGifs, show);
}

PcrCore::~PcrCore() {
    qInfo() << "Stopping PCR Core";
    m_deviceChecker->stop();
    stopStorageThread();
    deleteModels();
    qInfo() << "Stopping PCR Core: done";
}

void PcrCore::stopStorageThread() {
    // A load still running stops at its next record; it never writes.
    m_storageThread->requestInterruption();
    // Nothing of the main thread hears from the storage object any more, even when its
    // thread is left running below: the objects it was connected to (this controller,
    // the models, the device checker) all go now. Nothing is connected into it; the
    // main thread calls it directly. Qt's disconnection is safe beside an emission in
    // the storage thread.
    QObject::disconnect(m_localStorage, nullptr, nullptr, nullptr);
    // Asked before the storage object may go with its thread.
    const bool loaded = m_localStorage->isLoadComplete();
    m_localStorage->deleteLater();
    m_storageThread->quit();
    if (!m_storageThread->wait(sc_storageStopTimeout)) {
        // A read that never returns (a stalled network folder) must not hold the
        // shut-down, and a running thread must not be destroyed: the thread is
        // left to end by itself, its storage object deleted when it does. It
        // sends nothing to the main thread any more.
        qCritical() << "Storage thread still running after" << sc_storageStopTimeout
                    << "ms; abandoned with the start-up load"
                    << (loaded ? "completed" : "not completed") << "in"
                    << AppLocalStorage::STORAGE_PATH;
        abandonThread(m_storageThread.release());
    }
    m_localStorage = nullptr;
}

void PcrCore::abandonThread(QThread* thread) {
    // Deleted, with the storage object it still holds, once it has ended by itself;
    // held in the list until then, so that it stays reachable while it runs.
    abandonedThreads().append(thread);
    QObject::connect(thread, &QObject::destroyed, thread,
                     [thread] { abandonedThreads().removeOne(thread); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        thread->deleteLater();
    }
}

QList<QThread*>& PcrCore::abandonedThreads() {
    // Still reachable at exit, where they may still be running.
    static QList<QThread*> threads;
    return threads;
}

void PcrCore::deleteModels() {
    // Nothing reaches the controller from the models any more, and every proxy goes
    // before the model it reads; the devices go with the devices model.
    for (QObject* model : std::initializer_list<QObject*>{
             m_runningProtocolsModel, m_onlineDevicesModel, m_nowRunningModel, m_devicesProxyModel,
             m_devicesModel, m_protocolsModel})
        QObject::disconnect(model, nullptr, this, nullptr);
    delete std::exchange(m_runningProtocolsModel, nullptr);
    delete std::exchange(m_onlineDevicesModel, nullptr);
    delete std::exchange(m_nowRunningModel, nullptr);
    delete std::exchange(m_devicesProxyModel, nullptr);
    delete std::exchange(m_devicesModel, nullptr);
    delete std::exchange(m_protocolsModel, nullptr);
}

void PcrCore::start() {
    QMetaObject::invokeMethod(m_localStorage, "loadData", Qt::QueuedConnection);
}

QObject* PcrCore::bleDevicesProvider() const {
    return m_bleScanner;
}

// ---- Devices from discovery ----

void PcrCore::onHidDevicesDetected(QList<HidDeviceEntry> devices, PCRConst::ConnectionType type) {
    for (const HidDeviceEntry& entry : std::as_const(devices))
        createConnectionUSB(entry, type);
}

void PcrCore::createConnectionUSB(const HidDeviceEntry& entry, PCRConst::ConnectionType type) {
    if (entry.serialNumber.isEmpty())
        return;
    if (const PCRDevicePtr known = m_devicesModel->deviceByHidInfo(entry)) {
        if (!known->isConnectionInitialized() && !known->isDeviceInitialization())
            known->reconnect(entry);
        return;
    }
    addDeviceToModel(PCRDevicePtr(new PCRDevice(entry, type)), false);
}

void PcrCore::createConnectionBluetooth(const QBluetoothDeviceInfo& info) {
    const QList<QBluetoothUuid> services = info.serviceUuids();
    PCRConst::ConnectionType type = PCRConst::UNDEFINED;
    if (services.contains(PCR::BleUtils::QUORVIN_UUID_V3))
        type = PCRConst::BLE_CTP_V3;
    else if (services.contains(PCR::BleUtils::QUORVIN_UUID_V4))
        type = PCRConst::BLE_CTP_V4;
    if (type == PCRConst::UNDEFINED) {
        qCWarning(BLELogs) << "Not supported BLE connection:" << info.name();
        return;
    }
    if (const PCRDevicePtr known = m_devicesModel->deviceByBleInfo(info)) {
        const bool replace =
            !known->connection() || (!known->isConnectionInitialized() &&
                                     known->bleId() != PCR::BleUtils::getDeviceId(info));
        if (replace)
            known->setBleDevice(info);
        return;
    }
    addDeviceToModel(PCRDevicePtr(new PCRDevice(info, type)), false);
}

void PcrCore::createConnectionFromJson(const QJsonObject& deviceJson) {
    addDeviceToModel(PCRDevicePtr(new PCRDevice(deviceJson)), true);
}

void PcrCore::onEmulateDevices() {
    // Emulated devices are counted over every row, so there are never more than two.
    int emulated = 0;
    for (const PCRDevicePtr& device : m_devicesModel->getDevices()) {
        if (device->connectionType() == PCRConst::EMUL_CTP_V3) {
            ++emulated;
            device->reconnect();
        }
    }
    for (; emulated < 2; ++emulated)
        addDeviceToModel(PCRDevicePtr(new PCRDevice(PCRConst::EMUL_CTP_V3)), false);
}

void PcrCore::addDeviceToModel(const PCRDevicePtr& device, bool hidden) {
    connect(device.data(), &PCRDevice::newProgramReceived, this, &PcrCore::onNewProgramReceived);
    connect(device.data(), &PCRDevice::deviceUnavailable, this,
            &PcrCore::showDeviceUnavailableDialog);
    connect(device.data(), &PCRDevice::connectingFailed, this,
            &PcrCore::showDeviceUnavailableDialog);
    connect(device.data(), &PCRDevice::protocolNotSent, this, &PcrCore::showProtocolNotSentDialog);
    connect(device.data(), &PCRDevice::settingsNotChanged, this,
            &PcrCore::showSettingsNotChangedDialog);
    connect(device.data(), &PCRDevice::commandNotSent, this, &PcrCore::showCommandNotSentDialog);
    connect(device.data(), &PCRDevice::renameNotSent, this, &PcrCore::showRenameNotSentDialog);
    if (hidden) {
        m_devicesModel->addHiddenDevice(device);
        return;
    }
    const LogSubject about(device->logSubject());
    qInfo() << "Device listed:" << device->deviceId() << device->connectionTypeName();
    m_devicesModel->addDevice(device);
}

void PcrCore::checkCurrentFirmware() {
    bool v1 = false;
    bool v3 = false;
    for (const PCRConst::ConnectionType type : m_devicesModel->activeConnectionTypes()) {
        v1 = v1 || type == PCRConst::USB_CTP_V1;
        v3 = v3 || type == PCRConst::USB_CTP_V3 || type == PCRConst::BLE_CTP_V3 ||
             type == PCRConst::EMUL_CTP_V3;
    }
    setActiveFirmware(v1 && v3 ? AF_ver_1_AND_ver_3 : v1 ? AF_ver_1 : v3 ? AF_ver_3 : AF_none);
}

void PcrCore::setActiveFirmware(int activeFirmware) {
    if (m_activeFirmware == activeFirmware)
        return;
    m_activeFirmware = activeFirmware;
    emit activeFirmwareChanged(activeFirmware);
}

// ---- Run requests and uploads ----

int PcrCore::runProgram(int programId, bool force, int deviceId) {
    qInfo() << "PcrCore::runProgram id " << programId << "on device: " << deviceId << " with force "
            << force;
    // The answer to the question of an upload to several devices: a device that cannot
    // take the program now is named in the upload's warning like the others.
    const bool answersUpload = m_upload.isAskedAbout(deviceId);
    const ProgramPtr program = m_protocolsModel->getProgramObjectById(programId);
    if (!program) {
        qWarning() << "RPR_PROTOCOL_IS_NULL";
        if (answersUpload)
            m_upload.skip(deletedText(m_upload.askedName()));
        return RPR_PROTOCOL_IS_NULL;
    }
    const int online = m_onlineDevicesModel->count();
    PCRDevicePtr device;
    if (online > 0 && (online == 1 || deviceId != -1)) {
        device = m_onlineDevicesModel->getDevice(deviceId);
        // A forced run replaces a running program without asking, so it goes only to
        // the device the user answered for, never to another one.
        if (!device && !(force && deviceId != -1))
            device = m_onlineDevicesModel->getFirstDevice();
    }
    if (!device) {
        qWarning() << "RPR_NO_DEVICE_SELECTED";
        if (answersUpload)
            m_upload.skip(goneText(m_upload.askedName()));
        return RPR_NO_DEVICE_SELECTED;
    }
    return requestRun(program, device, force, answersUpload);
}

int PcrCore::requestRun(const ProgramPtr& program, const PCRDevicePtr& device, bool force,
                        bool inUpload) {
    const LogSubject about(device ? device->logSubject() : QString());
    // Outside an upload to several devices the user is told at once; within one, the
    // reason waits for the upload's warning, so that nothing stops it.
    if (device->getEepromBusy()) {
        qWarning() << "RPR_DEVICE_BUSY";
        const QString text =
            QCoreApplication::translate("PCR::InfoMessages",
                                        qPrintable(PCR::InfoMessages::DEVICE_BUSY_TEXT))
                .arg(device->reportedName());
        if (inUpload)
            m_upload.skip(text);
        else
            emit showInfoDialog(
                QCoreApplication::translate("PCR::InfoMessages",
                                            qPrintable(PCR::InfoMessages::DEVICE_BUSY_TITLE)),
                text);
        return RPR_EEPROM_BUSY;
    }
    if (!supportedByDevice(program, device)) {
        qWarning() << "RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE";
        const QString text = QStringLiteral("%1 %2").arg(
            device->reportedName(), tr("does not support this type of protocol."));
        if (inUpload)
            m_upload.skip(text);
        else
            emit showWarningDialog(tr("Protocol not supported"), text);
        return RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE;
    }
    const int programId = program->programId();
    if (device->isProtocolInProgress() && !force) {
        const ProgramPtr running = device->getProgram();
        const QString title = tr("%1 is running").arg(device->reportedName());
        const QString text =
            running && running->programId() == programId
                ? tr("Do you want to restart the current protocol \"%1\"?")
                      .arg(program->programName())
                : tr("Do you want to stop the current protocol \"%1\" and start the new protocol "
                     "\"%2\"?")
                      .arg(running ? running->programName() : QString(), program->programName());
        if (inUpload)
            m_upload.askAbout(device->deviceId(), device->reportedName());
        emit showRunningProtocolDialog(title, text, programId, device->deviceId(), inUpload);
        qInfo() << "RPR_OTHER_PROTOCOL_IS_RUNNING";
        return RPR_OTHER_PROTOCOL_IS_RUNNING;
    }
    return runProgramOnDevice(programId, device);
}

int PcrCore::runProgramOnDevice(int programId, const PCRDevicePtr& device) {
    qInfo() << "Finally run program on device: " << device->deviceId();
    const ProgramPtr program = m_protocolsModel->getProgramObjectById(programId);
    if (!program)
        return RPR_PROTOCOL_IS_NULL;
    // Before the hand-over: the device's Monitor tab is made during it and asks
    // whether it should come to front.
    m_lastActiveTab = device->deviceId();
    device->setAndRunProgram(program);
    emit runHandedOver(device->deviceId());
    emit showRunningScreen();
    return RPR_SUCCESS;
}

bool PcrCore::supportedByDevice(int programId, int deviceId) const {
    return supportedByDevice(m_protocolsModel->getProgramObjectById(programId),
                             m_onlineDevicesModel->getDevice(deviceId));
}

bool PcrCore::supportedByDevice(const ProgramPtr& program, const PCRDevicePtr& device) const {
    return program && device && device->isProgramTypeSupported(program->programType());
}

void PcrCore::startMultiUpload(int programId) {
    const PCRDeviceList selected = m_onlineDevicesModel->getSelectedDeviceList();
    QList<MultiUpload::Target> marked;
    for (const PCRDevicePtr& device : m_devicesModel->getDevices()) {
        if (device->property(PCR::IS_SELECTED_PROPERTY.constData()).toBool())
            marked.append({device->deviceId(), device->reportedName()});
    }
    // One device marked: a plain run request. When a marked device went away before
    // "Upload", the upload goes on without it and names it.
    if (selected.size() == 1 && marked.size() == 1) {
        m_onlineDevicesModel->clearSelection();
        runProgram(programId, false, selected.first()->deviceId());
        return;
    }
    m_upload.start(programId, marked);
    uploadSelection();
}

void PcrCore::uploadSelection() {
    if (!m_upload.isActive())
        return;
    // Whatever the answer to the question was, the upload goes on with the next device.
    m_upload.answered();
    const ProgramPtr program = m_protocolsModel->getProgramObjectById(m_upload.programId());
    if (!program)
        qWarning() << "RPR_PROTOCOL_IS_NULL";
    // The upload goes through the devices marked when it started, not through the marks
    // of the moment: it reaches a device that is back by its turn and names one that is
    // not.
    while (m_upload.hasNext()) {
        const MultiUpload::Target target = m_upload.takeNext();
        if (const PCRDevicePtr known = m_devicesModel->deviceById(target.deviceId))
            known->setProperty(PCR::IS_SELECTED_PROPERTY.constData(), false);
        const PCRDevicePtr device = m_onlineDevicesModel->getDevice(target.deviceId);
        if (!program) {
            m_upload.skip(deletedText(target.name));
        } else if (!device) {
            m_upload.skip(goneText(target.name));
        } else if (requestRun(program, device, m_upload.forAll(), true) ==
                   RPR_OTHER_PROTOCOL_IS_RUNNING) {
            qInfo() << "Please wait for dialog result";
            return;
        }
    }
    finishUpload();
}

void PcrCore::finishUpload() {
    // No mark outlives the upload.
    m_onlineDevicesModel->clearSelection();
    const QStringList skipped = m_upload.finish();
    if (skipped.isEmpty())
        return;
    qWarning() << "Upload to several devices left out:" << skipped;
    emit showWarningDialog(tr("Protocol not sent"),
                           tr("The protocol was not sent to these devices:") + QLatin1Char('\n') +
                               skipped.join(QLatin1Char('\n')));
}

QString PcrCore::goneText(const QString& machineName) {
    return tr("%1 is no longer connected.").arg(machineName);
}

QString PcrCore::deletedText(const QString& machineName) {
    return tr("%1: the protocol was deleted before it could be sent.").arg(machineName);
}

void PcrCore::setMultiUploadForAll() {
    m_upload.setForAll();
}

void PcrCore::runOnDevice(int programId, int deviceId) {
    if (const PCRDevicePtr device = m_onlineDevicesModel->getDevice(deviceId))
        startProgram(programId, device);
}

void PcrCore::startProgram(int programId, PCRDevicePtr device) {
    const ProgramPtr program = m_protocolsModel->getProgramObjectById(programId);
    if (!program || !device)
        return;
    int id = programId;
    if (!supportedByDevice(program, device)) {
        const ProgramPtr copy = program->makeCloneV1(true);
        copy->adjustValuesToSupported();
        id = m_protocolsModel->addProtocol(copy, false);
        emit newProgramAdded(id);
        saveLibrary();
    }
    runProgramOnDevice(id, device);
}

bool PcrCore::canRemoveNowRunning(int deviceId) {
    const PCRDevicePtr device = m_devicesModel->deviceById(deviceId);
    if (!device || !device->isOnline())
        return true;
    if (device->isPowerSupply() && !device->isProtocolProcessing())
        return true;
    const QString title = tr("Protocol cannot be removed");
    if (device->isPowerSupply())
        emit showInfoDialog(title, tr("Protocol is now running. Protocol must be stopped before "
                                      "closing tab."));
    else
        emit showInfoDialog(title, tr("Device is not powered. Device must be disconnected or "
                                      "protocol must be stopped before closing tab."));
    return false;
}

void PcrCore::removeNowRunning(int deviceId) {
    if (const PCRDevicePtr device = m_devicesModel->deviceById(deviceId))
        device->setNullProgram();
}

// ---- Telling the user ----

void PcrCore::warnLater(const QString& title, const QString& text) {
    // Queued, so that a failure met while the controller is built reaches the
    // views, which connect to it afterwards.
    QMetaObject::invokeMethod(
        this, [this, title, text] { emit showWarningDialog(title, text); }, Qt::QueuedConnection);
}

void PcrCore::onSettingsWriteFailed(const QString& fileName) {
    if (m_settingsFailureTold)
        return;
    m_settingsFailureTold = true;
    warnLater(tr("Settings not saved"),
              tr("The settings could not be written to %1. Changed settings are not kept.")
                  .arg(fileName));
}

void PcrCore::onStorageFileSetAside(const QString& path, const QString& keptAs) {
    const QString kept = keptAs.isEmpty() ? path : keptAs;
    if (QFileInfo(path).fileName() == AppLocalStorage::PROTOCOLS_FILE_NAME)
        warnLater(tr("Library not loaded"),
                  tr("The program library could not be read; the library starts empty. The old "
                     "file was kept as %1.")
                      .arg(kept));
    else
        warnLater(tr("Devices not loaded"),
                  tr("The list of known devices could not be read. The old file was kept as %1.")
                      .arg(kept));
}

// ---- Library commands ----

void PcrCore::saveLibrary() {
    if (!m_localStorage || !m_protocolsModel)
        return;
    const QString error = m_localStorage->saveProtocols(m_protocolsModel->getProtocols());
    if (!error.isEmpty())
        emit showWarningDialog(tr("Library not saved"), error);
}

int PcrCore::addProgram(const QByteArray& programName, const QByteArray& protocolSteps,
                        int programType, bool finalCooling) {
    qInfo() << "PcrCore::addProgram: " << programName << " with type: " << programType
            << "Program data: " << protocolSteps;
    const QString name = QString::fromUtf8(programName);
    const auto type = Program::ProgramType(programType);
    ProgramPtr program;
    if (type != Program::PT_FLEX && type != Program::PT_TOUCHDOWN) {
        program = ProgramPtr(new ProgramV1(name, protocolSteps, type));
        if (!program->isSupportedByV1Device())
            program.reset();
    }
    if (!program)
        program = ProgramPtr(new ProgramV3(name, protocolSteps, finalCooling, type));
    const int id = m_protocolsModel->addProtocol(program, true);
    emit newProgramAdded(id);
    saveLibrary();
    return id;
}

void PcrCore::editProgram(int protocolId, const QString& newName, const QByteArray& protocolSteps,
                          bool finalCooling) {
    if (!m_protocolsModel->getProgramObjectById(protocolId))
        return;
    if (m_protocolsModel->editProtocol(protocolId, newName, protocolSteps, finalCooling))
        saveLibrary();
}

int PcrCore::copyProgram(int protocolId) {
    const int id = m_protocolsModel->copyProtocol(protocolId);
    // The copy is written at once, so that it is not lost when the application quits.
    if (id != -1)
        saveLibrary();
    return id;
}

void PcrCore::deleteProgram(int programId) {
    if (m_nowRunningModel->isRunningProtocol(programId)) {
        emit showInfoDialog(tr("Protocol cannot be deleted"),
                            tr("Protocol is now running. Please stop protocol before deleting."));
        return;
    }
    m_protocolsModel->deleteProtocol(programId);
    saveLibrary();
}

void PcrCore::onNewProgramReceived(QByteArray protocol, int protocolVersion) {
    auto* device = qobject_cast<PCRDevice*>(sender());
    if (!device) {
        qWarning() << "Sender Device is null";
        return;
    }
    const bool v1Usb = device->connectionType() == PCRConst::USB_CTP_V1;
    const ProgramPtr program = ProtocolsModel::getProgramPtr(protocol, protocolVersion);
    if (v1Usb)
        device->markDeviceInitialized();
    if (!program) {
        qCritical() << "INVALID PROGRAM!";
        if (m_attemptsCounter.value(device->deviceId()) >= sc_maxReadBackAttempts) {
            m_attemptsCounter.reset(device->deviceId());
            emit showWarningDialog(tr("Protocol parsing issue"),
                                   tr("It is not possible to read a protocol from the %1 device "
                                      "- please run a new protocol.")
                                       .arg(device->reportedName()));
        } else {
            m_attemptsCounter.increase(device->deviceId());
            device->getProgramFromDevice();
        }
        return;
    }
    m_attemptsCounter.reset(device->deviceId());
    int id = m_protocolsModel->checkDuplicate(program, true);
    if (id == -1)
        id = m_protocolsModel->checkDuplicate(program, false);
    if (id == -1) {
        id = m_protocolsModel->addProtocol(program, false);
        saveLibrary();
    }
    if (id != -1)
        device->setActiveProgram(m_protocolsModel->getProgramObjectById(id));
}

void PcrCore::showDeviceUnavailableDialog() {
    // A USB cycler fails its connection by never taking the request for its states or by
    // never ending its initialisation: either way it sends no state.
    const auto* device = qobject_cast<const PCRDevice*>(sender());
    const QString text =
        device && PcrDeviceDetail::isUsbType(device->connectionType())
            ? tr("The device does not send its state. Please unplug it and plug it in again.")
            : tr("Connect to device failed. Please check in system settings if bluetooth is on "
                 "and if device is paired and powered.");
    emit showWarningDialog(tr("Device unavailable"), withSenderName(text));
}

void PcrCore::showSettingsNotChangedDialog() {
    emit showWarningDialog(tr("Settings not changed"),
                           tr("The device %1 did not take the new name or auto start setting; "
                              "it keeps its own.")
                               .arg(senderName()));
}

void PcrCore::showCommandNotSentDialog(PCRDevice::Command command) {
    QString text;
    switch (command) {
    case PCRDevice::Command::Play:
        text = tr("The play command did not reach the device.");
        break;
    case PCRDevice::Command::Pause:
        text = tr("The pause command did not reach the device.");
        break;
    case PCRDevice::Command::Stop:
        text = tr("The stop command did not reach the device.");
        break;
    case PCRDevice::Command::Restart:
        text = tr("The restart command did not reach the device.");
        break;
    }
    emit showWarningDialog(tr("Command not sent"), withSenderName(text));
}

void PcrCore::showRenameNotSentDialog() {
    emit showWarningDialog(tr("Command not sent"),
                           withSenderName(tr("The rename command did not reach the device.")));
}

void PcrCore::showProtocolNotSentDialog() {
    emit showWarningDialog(tr("Protocol not sent"),
                           withSenderName(tr("Due to connection problem, previously chosen "
                                             "protocol was not sent to the device. Application "
                                             "will show protocol currently running on the "
                                             "device.")));
}

QString PcrCore::senderName() const {
    // A device that never connected is known by its advertised name.
    const auto* device = qobject_cast<const PCRDevice*>(sender());
    if (!device)
        return {};
    const QString name = device->reportedName();
    return name.isEmpty() ? device->bleName() : name;
}

QString PcrCore::withSenderName(const QString& text) const {
    // With several devices the user must learn which one the warning is about.
    const QString name = senderName();
    return name.isEmpty() ? text : QStringLiteral("%1: %2").arg(name, text);
}

// ---- Import and export ----

void PcrCore::importProtocols(const QString& importFile) {
    const QString error = m_localStorage->importProtocols(toFileUrl(importFile));
    if (!error.isEmpty())
        emit showWarningDialog(tr("Import failed"), error);
    saveLibrary();
}

void PcrCore::exportProtocols(const QString& exportFile) {
    const QUrl url = toFileUrl(exportFile);
    qInfo() << "exportProtocols" << url;
    const QString error = m_localStorage->exportProtocols(m_protocolsModel->getProtocols(), url);
    if (!error.isEmpty())
        emit showWarningDialog(tr("Export failed"), error);
}

QStringList PcrCore::existingExportFiles(const QString& exportFile) const {
    return AppLocalStorage::existingExportFiles(toFileUrl(exportFile));
}

QStringList PcrCore::existingRunDataFiles(const QString& target) const {
    return AppLocalStorage::existingRunDataFiles(toFileUrl(target));
}

void PcrCore::exportV3Protocols(const QString& exportFile) {
    ProgramList programs;
    for (const ProgramPtr& program : m_protocolsModel->getProtocols()) {
        if (program->minimumFirmwareVer() == PCR::FIRMWARE_V3)
            programs.append(program);
    }
    // An empty name would make the write one of the library file itself.
    const QString path = toFileUrl(exportFile).toLocalFile();
    QString error = AppLocalStorage::exportTargetError(path);
    if (error.isEmpty())
        error = m_localStorage->saveProtocols(programs, path);
    if (!error.isEmpty()) {
        emit showWarningDialog(tr("Export failed"), error);
        return;
    }
    qInfo() << "V3 file size:" << QFileInfo(path).size() << path
            << "protocols count:" << programs.size();
}

bool PcrCore::exportRunData(const QString& target, int deviceId) {
    const PCRDevicePtr device = m_devicesModel->deviceById(deviceId);
    const QString error = device ? m_localStorage->exportRunData(device, toFileUrl(target))
                                 : tr("Invalid device id.");
    if (!error.isEmpty()) {
        emit showWarningDialog(tr("Export run data failed."), QStringLiteral("%1").arg(error));
        return false;
    }
    return true;
}

QString PcrCore::programsAsString(const QStringList& firmwares) const {
    QJsonArray records;
    for (const ProgramPtr& program : m_protocolsModel->getProtocols()) {
        if (firmwares.contains(program->minimumFirmwareVer()))
            records.append(program->toStorageJson());
    }
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Indented));
}

QString PcrCore::getProtocolsAsString() const {
    return programsAsString({PCR::FIRMWARE_V1, PCR::FIRMWARE_V3, PCR::FIRMWARE_V4});
}

QString PcrCore::getV3ProtocolsAsString() const {
    return programsAsString({PCR::FIRMWARE_V3});
}

QString PcrCore::tempFileName() const {
    const QByteArray date = QDateTime::currentDateTimeUtc().toString(Qt::TextDate).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(date, QCryptographicHash::Md5).toHex());
}

// ---- View settings, languages and tabs ----

bool PcrCore::showDnaChart() const {
    return AppSettings::value(AppSettings::ShowDnaChart, false).toBool();
}

bool PcrCore::showAnimationGifs() const {
    return AppSettings::value(AppSettings::ShowAnimationGifs, false).toBool();
}

bool PcrCore::toggleSetting(int setting) {
    const auto key = AppSettings::Setting(setting);
    return AppSettings::setValue(key, !AppSettings::value(key, false).toBool());
}

// A toggle that could not be stored changes nothing shown: the settings store
// tells of the failure.
void PcrCore::toggleDnaVisibilityButton() {
    if (toggleSetting(AppSettings::ShowDnaChart))
        emit showDnaChartChanged(showDnaChart());
}

void PcrCore::toggleAnimationGifsButton() {
    if (toggleSetting(AppSettings::ShowAnimationGifs))
        emit showAnimationGifsChanged(showAnimationGifs());
}

void PcrCore::useStoredLanguage() {
    const int english = Translation::langIdFromLangMap(Translation::EN);
    const auto language =
        Translation::langMapFromLangId(AppSettings::value(AppSettings::langId, english).toInt());
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

bool PcrCore::checkTabActivation(int deviceId) {
    if (deviceId != m_lastActiveTab)
        return false;
    m_lastActiveTab = -1;
    return true;
}

void PcrCore::setLastActiveTab(int deviceId) {
    m_lastActiveTab = deviceId;
}

int PcrCore::countFlexPcrSteps(const QByteArray& protocolSteps) const {
    return ProgramV3::countFlexPcrSteps(protocolSteps);
}
