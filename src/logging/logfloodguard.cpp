#include "logging/logfloodguard.h"

LogFloodGuard::LogFloodGuard(int linesPerWindow, qint64 window)
    : m_linesPerWindow(linesPerWindow)
    , m_window(window) {}

QByteArray LogFloodGuard::bareKeyOf(QtMsgType type, const QMessageLogContext& context) {
    QByteArray key = QByteArray::number(int(type));
    key += '|';
    key += context.category ? context.category : "";
    key += '|';
    if (context.file) {
        key += context.file;
        key += ':';
        key += QByteArray::number(context.line);
    }
    return key;
}

bool LogFloodGuard::admit(QtMsgType type, const QMessageLogContext& context, const QString& message,
                          qint64 now, const QByteArray& subject) {
    if (m_linesPerWindow <= 0) {
        return true;
    }
    const QByteArray bareKey = bareKeyOf(type, context);
    // Critical lines about no subject keep their texts, up to a bound per source line.
    const bool countsTexts = subject.isEmpty() && (type == QtCriticalMsg || type == QtFatalMsg);
    // A line without a source location has nothing but its text to tell it apart.
    const bool byText = countsTexts || !context.file;
    QByteArray key = bareKey;
    if (!subject.isEmpty()) {
        key += '\x1f';
        key += subject;
    }
    if (byText) {
        key += '\x1e';
        key += message.toUtf8();
    }
    if (key != bareKey && !m_kinds.contains(key)) {
        if (m_boundKinds >= sc_maxKinds && !makeRoom(now)) {
            // Every kind is folding: the line counts with its source line.
            key = bareKey;
        } else if (countsTexts) {
            // The source line's own kind counts the texts it has met in its window.
            Kind& line = kindOf(bareKey, type, context, {}, now);
            if (line.texts < sc_maxTextsPerLine) {
                ++line.texts;
            } else {
                key = bareKey;
            }
        }
    }
    Kind& kind =
        kindOf(key, type, context, key == bareKey ? QByteArray() : subject, now, key == bareKey);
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
                                           const QByteArray& subject, qint64 now, bool bare) {
    auto it = m_kinds.find(key);
    if (it == m_kinds.end()) {
        Kind kind;
        kind.bare = bare;
        if (!bare) {
            ++m_boundKinds;
        }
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

void LogFloodGuard::forget(QHash<QByteArray, Kind>::iterator& it) {
    if (!it->bare) {
        --m_boundKinds;
    }
    it = m_kinds.erase(it);
}

bool LogFloodGuard::makeRoom(qint64 now) {
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        if (it->leftOut == 0 && now - it->windowStart >= m_window) {
            forget(it);
        } else {
            ++it;
        }
    }
    if (m_boundKinds >= sc_maxKinds) {
        // Every kind is busy: those still within their limit start afresh. A bare source
        // line is kept, with the count of critical texts it has met in its window.
        for (auto it = m_kinds.begin(); it != m_kinds.end();) {
            if (it->leftOut == 0 && !it->bare) {
                forget(it);
            } else {
                ++it;
            }
        }
    }
    return m_boundKinds < sc_maxKinds;
}
