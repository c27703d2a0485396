#pragma once

#include "connection/connectionv3.h"
#include "connection/hiddeviceentry.h"
#include "connection/usbattemptbound.h"
#include "connection/usbhidlink.h"

// The generation-3 connection over USB HID. It opens the device by its HID path, polls
// it for input reports, writes each CTP frame as one 65-byte output report (report
// number, the frame of at most 64 bytes, zero padding) and sends the software settings
// that start the initialisation sequence. It lives in a thread of its own; calls from
// other threads are carried into that thread.
class ConnectionV3USB : public ConnectionV3 {
    Q_OBJECT

public:
    static constexpr int sc_pollInterval = 25;   // milliseconds
    static constexpr int sc_resendTimeout = 500; // milliseconds
    static constexpr int sc_maxFrameSize = 64;   // the CTP chunk size
    static constexpr int sc_reportSize = 65;     // report number and 64 bytes
    static constexpr int sc_maxReadsPerPoll = 64;

    struct Timing {
        int pollInterval = sc_pollInterval;
        int resendTimeout = sc_resendTimeout;
        int eepromBusyTimeout = sc_eepromBusyTimeout;
        int attemptTimeout = UsbAttemptBound::sc_timeout;
    };

    explicit ConnectionV3USB(const HidDeviceEntry& entry, QObject* parent = nullptr);
    ConnectionV3USB(const HidDeviceEntry& entry, QObject* parent, const Timing& timing);
    ~ConnectionV3USB() override;

    bool isConnected() const override;
    QString connectionID() const override;

public slots:
    void connectionInit() override;
    void connectDevice() override;

protected slots:
    void disconnectHandle() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onSendTpData(QByteArray frame);

private:
    // Closes the link and forgets the initialisation; the body of disconnectHandle.
    void closeLink();
    // Hands the input reports waiting on the link to the engine, a bounded number at most.
    void readWaitingReports();
    const quint16 m_vendorId;
    const quint16 m_productId;
    const QString m_serialNumber;
    UsbHidLink m_link;
};
