/*
 * Wraps a discovery agent taken from the backend and passes on only devices that advertise the
 * generation-3 or generation-4 service. Where the host splits name and services over two reports,
 * it can join a device's reports in pairs first. Agent errors become scanError. A missing adapter
 * is remembered in m_adapterMissing, so it is logged once and startScan does nothing until the
 * backend lists an adapter again. The start and end of a scan reach listeners through
 * scanActiveChanged.
 */
#include "bluetooth/bledevicescanner.h"

#include <QOperatingSystemVersion>

#include "bluetooth/blebackend.h"
#include "bluetooth/bleutils.h"
#include "logging/logger.h"

namespace {
constexpr int sc_cacheCheckInterval = 1000;
} // namespace

BLEDeviceScanner::BLEDeviceScanner(QObject* parent, bool pairReports)
    : QObject(parent)
    , m_agent(BleBackend::instance()->createDiscoveryAgent())
    , m_pairReports(pairReports) {
    // Cancelling and finishing both end the scan, so either one tells listeners to read scanActive
    // again.
    connect(m_agent.get(), &BleDiscoveryAgent::canceled, this,
            &BLEDeviceScanner::scanActiveChanged);
    connect(m_agent.get(), &BleDiscoveryAgent::finished, this,
            &BLEDeviceScanner::scanActiveChanged);
    connect(m_agent.get(), &BleDiscoveryAgent::errorOccurred, this, &BLEDeviceScanner::onError);
    connect(m_agent.get(), &BleDiscoveryAgent::deviceDiscovered, this,
            &BLEDeviceScanner::onDeviceDiscovered);
    // Prepared for clearing duplicate names from a host cache; the host stacks in use
    // keep none, so it is never started.
    m_cacheTimer.setInterval(sc_cacheCheckInterval);
    m_cacheTimer.setTimerType(Qt::VeryCoarseTimer);
}

// Stops a running scan before the agent, owned through the unique_ptr, is destroyed with the
// scanner.
BLEDeviceScanner::~BLEDeviceScanner() {
    stopScan();
}

// True only on macOS 10.0 to 10.15; any other system, and macOS 11 or later, gives false.
bool BLEDeviceScanner::hostSplitsReports() {
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return os.type() == QOperatingSystemVersion::MacOS && os.majorVersion() == 10 &&
           os.minorVersion() <= 15;
}

bool BLEDeviceScanner::scanActive() const {
    return m_agent->isActive();
}

QList<QBluetoothDeviceInfo> BLEDeviceScanner::discoveredDevices() const {
    return m_agent->discoveredDevices();
}

void BLEDeviceScanner::startScan() {
    if (m_agent->isActive()) {
        return;
    }
    if (m_adapterMissing) {
        // Reported once already; start again only when an adapter has appeared.
        if (!BleBackend::instance()->hasAdapter()) {
            return;
        }
        m_adapterMissing = false;
    }
    qCInfo(BLEScannerLogs) << "Start BLE scan";
    // Without an adapter the agent reports its error before start() returns.
    m_agent->start();
}

void BLEDeviceScanner::stopScan() {
    if (!m_agent->isActive()) {
        return;
    }
    qCInfo(BLEScannerLogs) << "Stop BLE scan";
    m_agent->stop();
}

void BLEDeviceScanner::onError(QBluetoothDeviceDiscoveryAgent::Error error) {
    // Counts as a missing adapter only for a real error while the backend lists no adapter; a
    // NoError report clears the flag and is logged, but emits nothing.
    const bool adapterMissing =
        error != QBluetoothDeviceDiscoveryAgent::NoError && !BleBackend::instance()->hasAdapter();
    // A repeated missing-adapter report is dropped, neither logged nor emitted.
    if (adapterMissing && m_adapterMissing) {
        return;
    }
    m_adapterMissing = adapterMissing;
    if (adapterMissing) {
        qCWarning(BLEScannerLogs) << "Error ocurred during BLE scan:" << error
                                  << m_agent->errorString()
                                  << "- no Bluetooth adapter: Bluetooth LE devices cannot be "
                                     "found until one is available";
    } else {
        qCWarning(BLEScannerLogs) << "Error ocurred during BLE scan:" << error
                                  << m_agent->errorString();
    }
    if (error != QBluetoothDeviceDiscoveryAgent::NoError) {
        emit scanError();
    }
}

void BLEDeviceScanner::onDeviceDiscovered(const QBluetoothDeviceInfo& info) {
    if (!m_pairReports) {
        if (PCR::BleUtils::isDeviceQuorvin(info)) {
            emit deviceDiscovered(info);
        }
        return;
    }
    // Reports of one device are matched by id: the first is held, the second is joined to it and
    // the held entry removed, so a third report starts a new pair.
    const QString key = PCR::BleUtils::getDeviceId(info);
    const auto pending = m_pendingReports.constFind(key);
    if (pending == m_pendingReports.constEnd()) {
        m_pendingReports.insert(key, info);
        return;
    }
    QBluetoothDeviceInfo joined = *pending;
    m_pendingReports.erase(pending);
    // Non-empty fields of the second report win. Example: a first report with only a name and a
    // second with only the service list join into one report with both, which is emitted if a
    // listed service is of a known generation.
    if (!info.name().isEmpty()) {
        joined.setName(info.name());
    }
    if (!info.serviceUuids().isEmpty()) {
        joined.setServiceUuids(info.serviceUuids());
    }
    // A joined pair still missing a name or services is dropped, not held for a further report.
    if (!joined.name().isEmpty() && !joined.serviceUuids().isEmpty() &&
        PCR::BleUtils::isDeviceQuorvin(joined)) {
        emit deviceDiscovered(joined);
    }
}
