#include "logging/logfloodguard.h"

namespace {
// Kinds remembered before those with nothing to report are forgotten; bare source lines
// may go beyond it, and they are bounded by the program.
constexpr int sc_maxKinds = 512;
// Texts of one critical source line counted apart within a window; more fold with the
// source line, so that text from outside cannot multiply the lines written.
constexpr int sc_maxTextsPerLine = 64;
} // namespace

LogFloodGuard::LogFloodGuard(int linesPerWindow, qint64 window)
    : m_linesPerWindow(linesPerWindow)
    , m_window(window) {}

QByteArray LogFloodGuard::bareKeyOf(QtMsgType type, const QMessageLogContext& context,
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
                          qint64 now, const QByteArray& subject) {
    if (m_linesPerWindow <= 0) {
        return true;
    }
    const QByteArray bareKey = bareKeyOf(type, context, message);
    const bool byText = subject.isEmpty() && (type == QtCriticalMsg || type == QtFatalMsg);
    QByteArray key = bareKey;
    if (!subject.isEmpty() || byText) {
        key += '\x1f';
        key += byText ? message.toUtf8() : subject;
    }
    if (key != bareKey && !m_kinds.contains(key)) {
        if (m_kinds.size() >= sc_maxKinds && !makeRoom(now)) {
            // Every kind is folding: the line counts with its source line.
            key = bareKey;
        } else if (byText) {
            // The source line's own kind counts the texts it has met in its window.
            Kind& line = kindOf(bareKey, type, context, {}, now);
            if (line.texts < sc_maxTextsPerLine) {
                ++line.texts;
            } else {
                key = bareKey;
            }
        }
    }
    Kind& kind = kindOf(key, type, context, key == bareKey ? QByteArray() : subject, now);
    if (kind.written < m_linesPerWindow && now - kind.windowStart < m_window) {
        ++kind.written;
        return true;
    }
    if (kind.leftOut == 0) {
        m_folding.append(key);
    }
    ++kind.leftOut;
    kind.last = message.left(sc_maxQuote);
    return false;
}

LogFloodGuard::Kind& LogFloodGuard::kindOf(const QByteArray& key, QtMsgType type,
                                           const QMessageLogContext& context,
                                           const QByteArray& subject, qint64 now) {
    auto it = m_kinds.find(key);
    if (it == m_kinds.end()) {
        Kind kind;
        kind.source = {type,
                       QByteArray(context.category),
                       QByteArray(context.file),
                       QByteArray(context.function),
                       context.line,
                       subject};
        kind.windowStart = now;
        return *m_kinds.insert(key, kind);
    }
    if (now - it->windowStart >= m_window && it->leftOut == 0) {
        // A new window. One with lines left out is still open until its report is
        // taken, so that this line is counted in it.
        it->windowStart = now;
        it->written = 0;
        it->texts = 0;
    }
    return *it;
}

QList<LogFloodGuard::Report> LogFloodGuard::takeReports(qint64 now) {
    QList<Report> reports;
    for (auto key = m_folding.begin(); key != m_folding.end();) {
        const auto it = m_kinds.find(*key);
        if (it == m_kinds.end()) {
            key = m_folding.erase(key);
        } else if (now - it->windowStart >= m_window) {
            // The next line of the kind opens a new window.
            reports.append({it->source, it->leftOut, it->last});
            it->leftOut = 0;
            it->last.clear();
            key = m_folding.erase(key);
        } else {
            ++key;
        }
    }
    return reports;
}

qint64 LogFloodGuard::nextReportDue() const {
    qint64 due = -1;
    for (const QByteArray& key : m_folding) {
        const auto it = m_kinds.constFind(key);
        if (it != m_kinds.cend() && (due < 0 || it->windowStart + m_window < due)) {
            due = it->windowStart + m_window;
        }
    }
    return due;
}

bool LogFloodGuard::makeRoom(qint64 now) {
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        if (it->leftOut == 0 && now - it->windowStart >= m_window) {
            it = m_kinds.erase(it);
        } else {
            ++it;
        }
    }
    if (m_kinds.size() >= sc_maxKinds) {
        // Every kind is busy: those still within their limit start afresh.
        for (auto it = m_kinds.begin(); it != m_kinds.end();) {
            it = it->leftOut == 0 ? m_kinds.erase(it) : std::next(it);
        }
    }
    return m_kinds.size() < sc_maxKinds;
}
