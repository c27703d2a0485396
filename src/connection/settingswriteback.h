#pragma once

// When a connection may write its held machine settings to the device. A device's own
// settings must have arrived first (otherwise the write would overwrite them with
// blanks), and the device must be able to take them; a change asked for before that
// waits and is written later, never lost. Used in the connection's thread only.
class SettingsWriteBack {
public:
    // A change was made to the held settings. True when it may be written now;
    // otherwise it waits.
    bool requestWrite(bool deviceReady) {
        if (m_received && deviceReady) {
            m_pending = false;
            return true;
        }
        m_pending = true;
        return false;
    }

    // The device's settings arrived. True when they are the first ones and a change
    // waits, so that the changed fields are to be laid over them.
    bool settingsArrived() {
        const bool first = !m_received;
        m_received = true;
        return first && m_pending;
    }

    // True (once) when a waiting change may be written now.
    bool takePending(bool deviceReady) {
        if (!m_pending || !m_received || !deviceReady) {
            return false;
        }
        m_pending = false;
        return true;
    }

    // A write did not reach the device: it waits again.
    void writeLost() { m_pending = true; }

    bool received() const { return m_received; }
    bool pending() const { return m_pending; }

private:
    bool m_received = false;
    bool m_pending = false;
};
