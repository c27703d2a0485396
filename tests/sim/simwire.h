#pragma once

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>

// Faults a simulated link applies to what it carries, each a probability per buffer
// (delay in milliseconds, drawn per buffer, which also reorders buffers).
struct SimFaults {
    double loss = 0.0;
    double duplicate = 0.0;
    double corrupt = 0.0;
    double reorder = 0.0; // extra delay of one full maxDelay + 1 ms
    int maxDelayMs = 0;
};

// One direction of a simulated link: delivers every buffer later through delivered,
// after applying the faults asked for. Seeded, so a failing run can be repeated.
class SimWire : public QObject {
    Q_OBJECT

public:
    explicit SimWire(quint32 seed, QObject* parent = nullptr);

    void setFaults(const SimFaults& faults);
    void send(const QByteArray& bytes);
    int lost() const { return m_lost; }
    int pending() const { return m_pending; }
    // Forgets every buffer not yet delivered, as a link that drops loses what it carried.
    void dropPending();

signals:
    void delivered(QByteArray bytes);

private:
    bool chance(double probability);

    QRandomGenerator m_random;
    SimFaults m_faults;
    int m_lost = 0;
    int m_pending = 0;
    quint64 m_epoch = 0; // advanced by dropPending: buffers sent before it are not delivered
};
