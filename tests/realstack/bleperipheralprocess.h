#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

// The test's side of the peripheral process (realstack_bleperipheral beside the test
// program): starts it for one generation's service on the peripheral adapter, passes
// its events on as signals and its commands on as lines.
class BlePeripheralProcess : public QObject {
    Q_OBJECT

public:
    explicit BlePeripheralProcess(QObject* parent = nullptr);
    ~BlePeripheralProcess() override;

    // Starts the peripheral of generation 3 or 4 and waits until bluetoothd has taken up
    // its service and advertisement; false, with the reason in errorText(), otherwise.
    bool start(int adapter, int generation);
    QString errorText() const { return m_error; }

    void notify(const QByteArray& value);
    void kickAdvertising();
    // Disconnects the central from the peripheral's side; returns when done.
    bool dropLinks();

    // Every value the central wrote, in order.
    const QList<QByteArray>& writes() const { return m_writes; }
    bool isNotifying() const { return m_notifying; }

signals:
    void written(QByteArray value);
    void notifyingChanged(bool on);

private:
    void onOutput();
    void command(const QByteArray& line);

    QProcess m_process;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    QList<QByteArray> m_writes;
    bool m_notifying = false;
    QString m_error;
};
