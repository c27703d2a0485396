#pragma once

#include <QByteArray>
#include <QString>

// What the log lines of the current thread are about: a device, or one item of a loop
// over many (a program, a stored record). The flood guard counts the lines of one source
// line apart for each subject, so that one device's flood never hides another device's
// lines and a loop over items keeps every item's line. The subject is the caller's own
// name for the thing, never bytes from outside, so that a device varying what it sends
// stays one kind.
//
// A scope sets the subject for its lifetime and restores the one before; a thread that
// serves one device throughout (a USB connection's thread) sets it once for all its work.
class LogSubject {
public:
    explicit LogSubject(const QString& subject);
    ~LogSubject();
    LogSubject(const LogSubject&) = delete;
    LogSubject& operator=(const LogSubject&) = delete;

    // The subject of the calling thread's lines; empty when none is set.
    static const QByteArray& current();
    // Sets the subject of every later line of the calling thread.
    static void setForThread(const QString& subject);

private:
    QByteArray m_previous;
};
