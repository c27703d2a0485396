#pragma once

#include <QObject>

class BLEDeviceScanner;

// The central controller that the views talk to. It owns the process's
// controller-side services (crash report, sleep guard) and starts the loading
// of the library once the root view exists.
class PcrCore : public QObject {
    Q_OBJECT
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

    explicit PcrCore(QObject* parent = nullptr);
    ~PcrCore() override;

    // The Bluetooth LE scanner, given to the views as "BleDevicesProvider".
    BLEDeviceScanner* bleScanner() const { return m_bleScanner; }

public slots:
    void start();

signals:
    void showRunningProtocolDialog(QString dialogTitle, QString dialogText, int itemId,
                                   int deviceId, bool multiUpload);
    void showInfoDialog(QString dialogTitle, QString dialogText);
    void showWarningDialog(QString dialogTitle, QString dialogText);
    void showRunningScreen();

private:
    BLEDeviceScanner* m_bleScanner;
};
