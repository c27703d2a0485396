/*
 * Delivers each sent buffer later on its own timer, after losing, duplicating, corrupting or
 * delaying it as the fault probabilities and a seeded generator decide. dropPending advances an
 * epoch, so timers already queued then deliver nothing.
 */
#include "simwire.h"

#include <QTimer>

SimWire::SimWire(quint32 seed, QObject* parent)
    : QObject(parent)
    , m_random(seed) {}

void SimWire::setFaults(const SimFaults& faults) {
    m_faults = faults;
}

void SimWire::dropPending() {
    ++m_epoch;
    m_pending = 0;
}

bool SimWire::chance(double probability) {
    return probability > 0.0 && m_random.generateDouble() < probability;
}

void SimWire::send(const QByteArray& bytes) {
    if (chance(m_faults.loss)) {
        ++m_lost;
        return;
    }
    const int copies = chance(m_faults.duplicate) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        QByteArray carried = bytes;
        if (!carried.isEmpty() && chance(m_faults.corrupt)) {
            const int index = int(m_random.bounded(quint32(carried.size())));
            // Flips one bit of one byte: bit 3 of byte 5, for instance, is XORed with 8.
            carried[index] = char(carried[index] ^ (1 << m_random.bounded(8)));
        }
        int delay = m_faults.maxDelayMs > 0 ? int(m_random.bounded(m_faults.maxDelayMs + 1)) : 0;
        // A reordered copy waits past the longest ordinary delay: with maxDelayMs 20 it lands 21
        // to 41 ms later, after any buffer sent at the same moment without reorder.
        if (chance(m_faults.reorder)) {
            delay += m_faults.maxDelayMs + 1;
        }
        ++m_pending;
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, carried, epoch = m_epoch] {
            if (epoch != m_epoch) {
                return;
            }
            --m_pending;
            emit delivered(carried);
        });
    }
}
