/*
 * Shapes each frame from the device's CTP side into read-characteristic notifications and clears
 * everything in flight when the link drops.
 */
#include "simblecycler.h"

void SimBleCycler::setFaults(const SimFaults& faults) {
    m_toDevice.setFaults(faults);
    m_toHost.setFaults(faults);
}

// Advancing m_link makes each step that later() scheduled for the old link discard itself; a frame
// held for merging is discarded too, not sent on the next link.
void SimBleCycler::dropInFlight() {
    ++m_link;
    m_writesDelayed = 0;
    m_toDevice.dropPending();
    m_toHost.dropPending();
    m_mergeTimer.stop();
    m_held.clear();
}

void SimBleCycler::onFrame(const QByteArray& frame) {
    QByteArray padded = frame;
    if (padded.size() < sc_frameSize) {
        padded.append(QByteArray(sc_frameSize - padded.size(), '\0'));
    }
    switch (m_shape) {
    case Shape::Padded:
        send(padded);
        break;
    case Shape::Split:
        send(padded.left(sc_frameSize / 2));
        send(padded.mid(sc_frameSize / 2));
        break;
    // The first frame waits up to sc_mergeWait for a second one; if none arrives, flush sends it
    // alone.
    case Shape::Merged:
        if (m_held.isEmpty()) {
            m_held = padded;
            m_mergeTimer.start();
        } else {
            m_mergeTimer.stop();
            send(m_held + padded);
            m_held.clear();
        }
        break;
    case Shape::JunkBefore:
        send(QByteArray::fromHex("00ff13377d") + padded);
        break;
    case Shape::Unpadded:
        send(frame);
        break;
    }
}

void SimBleCycler::flush() {
    if (!m_held.isEmpty()) {
        send(m_held);
        m_held.clear();
    }
}

void SimBleCycler::send(const QByteArray& value) {
    ++m_notifications;
    m_peripheral.notify(value);
}
