#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#include "connection/hidhandle.h"

class QObject;
class QTimerEvent;

// One USB HID device as a connection holds it: opened by its path through the HID
// seam, read without blocking at each tick of a poll timer of the owning connection,
// written one output report at a time, and closed. Every USB connection uses it in its
// own thread; only isOpen may be asked from elsewhere.
class UsbHidLink {
public:
    enum class Drain { Done, ReadError };

    UsbHidLink(QObject* owner, const QString& path, int pollInterval, Qt::TimerType timerType);
    ~UsbHidLink();
    UsbHidLink(const UsbHidLink&) = delete;
    UsbHidLink& operator=(const UsbHidLink&) = delete;

    // Opens the device and makes its reads non-blocking; false when it cannot be opened.
    bool open();
    // Starts the owner's poll timer and returns its id.
    int startPolling();
    bool isPollEvent(const QTimerEvent* event) const;
    bool isOpen() const { return m_open.load(); }
    const QString& path() const { return m_path; }
    // Writes one output report (report number first); false, with the warning
    // "HID write error", when it fails or nothing is open.
    bool writeReport(const QByteArray& report);
    // Reads one input report of at most length bytes into a zeroed buffer of that size;
    // the count read, 0 when none waits, negative on failure.
    int readReport(QByteArray& buffer, int length);
    // Reads the waiting reports, at most maxReports, handing each zero-filled buffer of
    // length bytes and the count read to deliver; stops at the first read that finds
    // nothing.
    template <typename Deliver>
    Drain drain(int length, int maxReports, Deliver deliver) {
        QByteArray buffer;
        for (int i = 0; i < maxReports && m_handle; ++i) {
            const int read = readReport(buffer, length);
            if (read < 0) {
                return Drain::ReadError;
            }
            if (read == 0) {
                break;
            }
            deliver(buffer, read);
        }
        return Drain::Done;
    }
    // The serial number read from the open device; null when it cannot be read.
    QString readSerialNumber() const;
    // The library's text for the last error of the open device.
    QString errorText() const;
    // Closes the device and stops the poll timer.
    void close();

private:
    QObject* const m_owner;
    const QString m_path;
    const int m_pollInterval;
    const Qt::TimerType m_timerType;
    std::unique_ptr<HidHandle> m_handle;
    std::atomic<bool> m_open{false};
    int m_timerId = 0;
};
