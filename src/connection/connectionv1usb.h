#pragma once

#include "connection/connectionv1.h"
#include "connection/hiddeviceentry.h"
#include "connection/usbhidlink.h"

// The generation-1 connection over USB HID. It opens the device by its HID path, reads
// its serial number, polls it every 900 ms, joins the reports read at one poll for the
// framing of its base, and writes each message as zero-padded 64-byte reports behind a
// report number. It lives in a thread of its own; calls from other threads are carried
// into that thread.
class ConnectionV1USB : public ConnectionV1 {
    Q_OBJECT

public:
    static constexpr int sc_pollInterval = 900; // milliseconds
    static constexpr int sc_maxReadsPerPoll = 64;

    explicit ConnectionV1USB(const HidDeviceEntry& entry, QObject* parent = nullptr,
                             int pollInterval = sc_pollInterval,
                             int staleTimeLimit = sc_staleTimeLimit);
    ~ConnectionV1USB() override;

    bool isConnected() const override;

public slots:
    void connectionInit() override;
    void connectDevice() override;

protected slots:
    void disconnectHandle() override;

protected:
    bool sendMessage(const ProtocolV1::MessageType& type,
                     google::protobuf::Message* message) override;
    void timerEvent(QTimerEvent* event) override;
    void takeWaitingInput() override;

private:
    // Reads the reports waiting, joined, and hands them to the framing; a failed read
    // closes the link.
    void readReports();
    // Closes the link and forgets the initialisation; the body of disconnectHandle.
    void closeLink();
    // Logs a failed read with the library's error text and closes the link.
    void closeAfterReadError(const QString& error);
    UsbHidLink m_link;
};
