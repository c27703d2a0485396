#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// Decides which log lines are written when a fault repeats from outside (bad frames,
// foreign reports, notifications): of each kind of line at most a given number is
// written within one window of time; the rest are left out and counted, and once the
// window has ended one report tells how many. A kind is a source line of a given
// message type and category; a message without a source location is its own kind.
// Times are milliseconds of a monotonic clock, passed in by the caller. Not
// thread-safe: the caller serialises the calls.
class LogFloodGuard {
public:
    static constexpr int sc_defaultLinesPerWindow = 10;
    static constexpr qint64 sc_defaultWindow = 1000; // milliseconds

    // Where the lines of one kind come from, enough to write a report in their place.
    struct Source {
        QtMsgType type = QtDebugMsg;
        QByteArray category;
        QByteArray file;
        QByteArray function;
        int line = 0;
    };
    // Lines of one kind left out within a window.
    struct Report {
        Source source;
        int leftOut = 0;
    };

    explicit LogFloodGuard(int linesPerWindow = sc_defaultLinesPerWindow,
                           qint64 window = sc_defaultWindow);

    // Whether a line of this kind is written at now; 0 lines per window writes every
    // line. The reports due at now are taken first, so that the line opens a new
    // window when its kind's has ended.
    bool admit(QtMsgType type, const QMessageLogContext& context, const QString& message,
               qint64 now);
    // Takes the reports of the kinds whose window has ended by now.
    QList<Report> takeReports(qint64 now);
    void setLinesPerWindow(int lines) { m_linesPerWindow = lines; }
    int linesPerWindow() const { return m_linesPerWindow; }

private:
    struct Kind {
        Source source;
        qint64 windowStart = 0;
        int written = 0;
        int leftOut = 0;
    };

    static QByteArray keyOf(QtMsgType type, const QMessageLogContext& context,
                            const QString& message);
    // Forgets the kinds whose window has ended and that have nothing to report.
    void forgetQuietKinds(qint64 now);

    int m_linesPerWindow;
    const qint64 m_window;
    QHash<QByteArray, Kind> m_kinds;
    // Keys of the kinds with lines left out, so that reports are found without a walk
    // over every kind.
    QList<QByteArray> m_folding;
};
