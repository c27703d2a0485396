#include "logging/logfloodguard.h"

namespace {
// Kinds remembered before those whose window has ended are forgotten; a line without
// a source location is a kind of its own, so hostile text cannot grow the table.
constexpr int sc_maxKinds = 512;
} // namespace

LogFloodGuard::LogFloodGuard(int linesPerWindow, qint64 window)
    : m_linesPerWindow(linesPerWindow)
    , m_window(window) {}

QByteArray LogFloodGuard::keyOf(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    QByteArray key = QByteArray::number(int(type));
    key += '|';
    key += context.category ? context.category : "";
    key += '|';
    if (context.file) {
        key += context.file;
        key += ':';
        key += QByteArray::number(context.line);
    } else {
        key += message.toUtf8();
    }
    return key;
}

bool LogFloodGuard::admit(QtMsgType type, const QMessageLogContext& context, const QString& message,
                          qint64 now) {
    if (m_linesPerWindow <= 0) {
        return true;
    }
    const QByteArray key = keyOf(type, context, message);
    auto it = m_kinds.find(key);
    if (it == m_kinds.end()) {
        if (m_kinds.size() >= sc_maxKinds) {
            forgetQuietKinds(now);
        }
        Kind kind;
        kind.source = {type, QByteArray(context.category), QByteArray(context.file),
                       QByteArray(context.function), context.line};
        kind.windowStart = now;
        it = m_kinds.insert(key, kind);
    } else if (now - it->windowStart >= m_window && it->leftOut == 0) {
        // A new window. One with lines left out is still open until its report is
        // taken, so that this line is counted in it.
        it->windowStart = now;
        it->written = 0;
    }
    if (it->written < m_linesPerWindow && now - it->windowStart < m_window) {
        ++it->written;
        return true;
    }
    if (it->leftOut == 0) {
        m_folding.append(key);
    }
    ++it->leftOut;
    return false;
}

QList<LogFloodGuard::Report> LogFloodGuard::takeReports(qint64 now) {
    QList<Report> reports;
    for (auto key = m_folding.begin(); key != m_folding.end();) {
        const auto it = m_kinds.find(*key);
        if (it == m_kinds.end()) {
            key = m_folding.erase(key);
        } else if (now - it->windowStart >= m_window) {
            // The next line of the kind opens a new window.
            reports.append({it->source, it->leftOut});
            it->leftOut = 0;
            key = m_folding.erase(key);
        } else {
            ++key;
        }
    }
    return reports;
}

void LogFloodGuard::forgetQuietKinds(qint64 now) {
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        if (it->leftOut == 0 && now - it->windowStart >= m_window) {
            it = m_kinds.erase(it);
        } else {
            ++it;
        }
    }
    if (m_kinds.size() >= sc_maxKinds) {
        // Every kind is busy: the newest is tracked without a table entry of its own.
        for (auto it = m_kinds.begin(); it != m_kinds.end();) {
            it = it->leftOut == 0 ? m_kinds.erase(it) : std::next(it);
        }
    }
}
