/*
 * Records Qt messages into one process-wide list shared by every live LogCapture. The first
 * capture clears the list and installs the handler, the last one to end restores the handler found
 * then, and nested captures all see the same entries.
 */
#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_lock;
QList<LogCapture::Entry> g_entries;
QtMessageHandler g_previous = nullptr;
int g_active = 0;
} // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&g_lock);
    if (g_active++ == 0) {
        g_entries.clear();
        g_previous = qInstallMessageHandler(&LogCapture::handler);
    }
}

LogCapture::~LogCapture() {
    QMutexLocker lock(&g_lock);
    if (--g_active == 0)
        qInstallMessageHandler(g_previous);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The previous handler is called after the lock is released, so a message it emits in turn can
    // reach this handler again without blocking on g_lock.
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&g_lock);
        g_entries.append(
            {type, QString::fromLatin1(context.category ? context.category : ""), text});
        previous = g_previous;
    }
    if (previous)
        previous(type, context, text);
}

QList<LogCapture::Entry> LogCapture::entries() const {
    QMutexLocker lock(&g_lock);
    return g_entries;
}

bool LogCapture::contains(const QString& text) const {
    return count(text) > 0;
}

bool LogCapture::contains(QtMsgType type, const QString& text) const {
    const auto all = entries();
    for (const Entry& e : all) {
        if (e.type == type && e.text.contains(text))
            return true;
    }
    return false;
}

int LogCapture::count(const QString& text) const {
    int n = 0;
    const auto all = entries();
    for (const Entry& e : all)
        n += e.text.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_lock);
    g_entries.clear();
}
