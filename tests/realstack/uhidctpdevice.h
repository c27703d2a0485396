#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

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

    // A fault of the link that hits the device's first answer only.
    enum class Fault { None, DropFirstAnswer, CorruptFirstAnswer };
    Q_ENUM(Fault)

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

    UhidCtpDevice(const Ids& ids, const Layout& layout, QObject* parent = nullptr);
    void setFault(Fault fault) { m_fault = fault; }
    ~UhidCtpDevice() override;

    // Creates the device; false, with the reason in errorText(), when uhid refuses.
    bool plug();
    // Destroys the device, as pulling the cable does.
    void unplug();
    QString errorText() const { return m_error; }

    // Sends a payload to the host: announced, cut into chunks of at most 26 stuffed
    // bytes, each answered; payloads wait while one is under way.
    void sendPayload(const QByteArray& payload);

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

private:
    void onReadable();
    void handleOutput(const QByteArray& report);
    void handleFrame(const QByteArray& frame);
    void sendFrame(const QByteArray& frame);
    void sendReport(const QByteArray& frame);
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
    bool m_answered = false;
    QByteArray m_lastSent;
    // The transfer being sent.
    quint8 m_idCounter = 0;
    QList<QByteArray> m_outgoing;
    QList<QByteArray> m_chunks;
    bool m_sending = false;
    int m_awaitedId = -1;
    // The transfer being received.
    int m_expectedSize = -1;
    quint32 m_expectedCrc = 0;
    int m_lastDataId = -1;
    QByteArray m_received;
};
