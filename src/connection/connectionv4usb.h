#pragma once

#include "connection/connectionv4.h"
#include "connection/hiddeviceentry.h"
#include "connection/usbattemptbound.h"
#include "connection/usbhidlink.h"

// The generation-4 connection over USB HID. It opens the device by its HID path, polls
// it for input reports, writes each CTP frame as one 33-byte output report (report
// number, 0x1F, the frame of at most 31 bytes, zero padding) and sends the software
// settings that start the initialisation sequence. It lives in a thread of its own;
// calls from other threads are carried into that thread.
class ConnectionV4USB : public ConnectionV4 {
    Q_OBJECT

public:
    static constexpr int sc_pollInterval = 25;   // milliseconds
    static constexpr int sc_resendTimeout = 500; // milliseconds
    static constexpr int sc_maxFrameSize = 31;   // frame bytes per 33-byte output report
    static constexpr int sc_reportSize = 33;
    static constexpr int sc_maxReadsPerPoll = 64;

    explicit ConnectionV4USB(const HidDeviceEntry& entry, QObject* parent = nullptr,
                             int pollInterval = sc_pollInterval,
                             int resendTimeout = sc_resendTimeout,
                             int attemptTimeout = UsbAttemptBound::sc_timeout);
    ~ConnectionV4USB() override;

    bool isConnected() const override;
    QString connectionID() const override;

public slots:
    void connectionInit() override;
    void connectDevice() override;
    void sendSoftwareSettings(bool initial) override;
    void sendSoftwareSettings();

protected slots:
    void disconnectHandle() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onSendTpData(QByteArray frame);

private:
    // Closes the handle and forgets the initialisation; the body of disconnectHandle.
    void closeLink();
    // Hands the input reports waiting on the link to the engine, a bounded number at most.
    void readWaitingReports();

    const quint16 m_vendorId;
    const quint16 m_productId;
    const QString m_serialNumber;
    UsbHidLink m_link;
};
