#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

// A generation-3 or -4 cycler made in software through the kernel's uhid driver: it
// appears to the host as a USB HID device with one unnumbered input and one output
// report, and it takes and sends CTP transfers, written here from the wire format alone:
// frames with a CRC-8 (polynomial 0x07) and byte stuffing (0x7D, then the byte XOR
// 0x20), payloads announced with their size and CRC-32 and carried in chunks that each
// get an answer. Runs in the thread that creates it.
class UhidCtpDevice : public QObject {
    Q_OBJECT

public:
    struct Ids {
        quint16 vendorId;
        quint16 productId;
        QString name;
        QString serialNumber;
    };

    // A fault of the link, injected once. Drop, Duplicate and Corrupt hit the first
    // report the device sends whose kind matches the target; LoseHostReport makes the
    // device ignore the first matching report the host sends, and UnplugOnHostReport
    // makes it leave unanswered and be destroyed right after, as a cable pulled in the
    // middle of a transfer. The kind is the frame type for CTP and the message type for
    // generation 1; a target of -1 matches any.
    enum class Fault { None, Drop, Duplicate, Corrupt, LoseHostReport, UnplugOnHostReport };
    Q_ENUM(Fault)
    static constexpr int sc_anyKind = -1;
    // The device's own resend timeout, as a CTP sender.
    static constexpr int sc_resendTimeout = 500; // milliseconds
    static constexpr int sc_maxResends = 3;

    // How the frames sit in the reports of a generation.
    struct Layout {
        int reportSize;          // bytes of each report in the descriptor
        QByteArray outputPrefix; // before the frame in each output report
        QByteArray inputPrefix;  // before the frame in each input report
        int chunkCapacity;       // stuffed data bytes per data frame
    };
    // Generation 4: output 0x00 (report number), 0x1F, the frame; input 0x1F, the frame.
    static Layout usbV4() { return {33, QByteArray("\x00\x1F", 2), QByteArray("\x1F", 1), 26}; }
    // Generation 3: output 0x00 (report number), the frame; input the frame alone.
    static Layout usbV3() { return {64, QByteArray(1, '\0'), QByteArray(), 58}; }
    // Generation 1 has no CTP: its messages go straight into 64-byte reports, which
    // reportReceived hands over after the report number and sendInputReport sends.
    static Layout usbV1() { return {64, QByteArray(1, '\0'), QByteArray(), 0}; }

    UhidCtpDevice(const Ids& ids, const Layout& layout, QObject* parent = nullptr);
    // corruptByte is the byte of the report (after the input prefix) that Corrupt flips.
    void setFault(Fault fault, int target = sc_anyKind, int corruptByte = 3);
    bool faultInjected() const { return m_faultInjected; }
    ~UhidCtpDevice() override;

    // Creates the device; false, with the reason in errorText(), when uhid refuses.
    bool plug();
    // Destroys the device, as pulling the cable does.
    void unplug();
    QString errorText() const { return m_error; }

    // Sends a payload to the host: announced, cut into chunks of at most the layout's
    // capacity of stuffed bytes, each answered; a frame left unanswered is sent again
    // after the resend timeout, three times, then the payload is announced anew.
    // Payloads wait while one is under way.
    void sendPayload(const QByteArray& payload);
    // Sends one input report of the layout's size, zero-padded, through the fault of
    // the link; kind is what the fault's target is matched with.
    void sendInputReport(const QByteArray& bytes, int kind);

    // Every output report as it reached the device, and every payload whose announced
    // size and CRC-32 matched what arrived.
    const QList<QByteArray>& reports() const { return m_reports; }
    const QList<QByteArray>& payloads() const { return m_payloads; }
    int badFrames() const { return m_badFrames; }
    // Whether the host has the device open (uhid's OPEN/CLOSE events).
    bool isOpenedByHost() const { return m_opened; }

    // The frame helpers, shared with the test's own checks.
    static quint8 crc8(const QByteArray& bytes);
    static quint32 crc32(const QByteArray& bytes);
    static QByteArray stuff(const QByteArray& bytes);
    // Unstuffs from the front of bytes until count bytes come out; consumed gets the
    // number of stuffed bytes read. Fewer than count bytes come out when bytes ends.
    static QByteArray unstuff(const QByteArray& bytes, int count, int* consumed);
    static QByteArray crcField(quint8 crc);
    static QByteArray shortFrame(quint8 id, quint8 type);

signals:
    void payloadReceived(QByteArray payload);
    void reportReceived(QByteArray report);

private:
    void onReadable();
    void handleOutput(const QByteArray& report);
    void handleFrame(const QByteArray& frame);
    void sendFrame(const QByteArray& frame);
    // Sends an AckMes or DataN, which is sent again when its answer does not come.
    void sendTransferFrame(const QByteArray& frame);
    void sendReport(const QByteArray& frame);
    // Whether the injected fault hits a report of this kind now (it hits once).
    bool faultHits(Fault fault, int kind);
    void onResendTimeout();
    quint8 nextId();
    void startNextPayload();
    void onHostAck(quint8 id);
    bool writeEvent(const void* event, std::size_t size);

    const Ids m_ids;
    const Layout m_layout;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_error;
    bool m_opened = false;
    QList<QByteArray> m_reports;
    QList<QByteArray> m_payloads;
    int m_badFrames = 0;
    Fault m_fault = Fault::None;
    int m_faultTarget = sc_anyKind;
    int m_corruptByte = 3;
    bool m_faultInjected = false;
    QByteArray m_lastSent;
    // The transfer being sent.
    quint8 m_idCounter = 0;
    QList<QByteArray> m_outgoing;
    QList<QByteArray> m_chunks;
    bool m_sending = false;
    int m_awaitedId = -1;
    QByteArray m_currentPayload;
    QByteArray m_lastTransferFrame; // the AckMes or DataN awaiting its answer
    int m_resends = 0;
    QTimer m_resendTimer;
    // The transfer being received.
    int m_expectedSize = -1;
    quint32 m_expectedCrc = 0;
    int m_lastDataId = -1;
    QByteArray m_received;
};
