#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// Decides which log lines are written when a fault repeats from outside (bad frames,
// foreign reports, notifications): of each kind of line at most a given number is
// written within one window of time; the rest are left out and counted, and once the
// window has ended one report tells how many and quotes the last one left out.
//
// A kind is a source line of a given message type and category, and the subject the
// line is about (LogSubject), so that one device's flood never hides another device's
// lines nor one item of a loop another item's; the text never makes a kind there, so a
// device varying its bytes stays one kind. Critical lines without a subject are our own
// failures, each naming what failed: their text is part of their kind, so that a
// series of them keeps every name, up to a bound of texts per source line and second.
// A message without a source location (Qt's own) is told apart by its text.
// The table of kinds is bounded: when it is full of kinds that are folding, a line falls
// back to the kind of its bare source line, of which there are only as many as the
// program has lines (one for each type and category for the lines without a location).
//
// Times are milliseconds of a monotonic clock, passed in by the caller. Not
// thread-safe: the caller serialises the calls.
class LogFloodGuard {
public:
    static constexpr int sc_defaultLinesPerWindow = 10;
    static constexpr qint64 sc_defaultWindow = 1000; // milliseconds
    // Characters of the last line left out that a report quotes.
    static constexpr int sc_maxQuote = 300;
    // Kinds of lines about a subject or told apart by their text remembered at once;
    // beyond it those with nothing to report are forgotten. Kinds of bare source lines
    // are not counted: there are only as many as the program has lines.
    static constexpr int sc_maxKinds = 512;
    // Texts of one critical source line counted apart within a window; more fold with the
    // source line, so that text from outside cannot multiply the lines written.
    static constexpr int sc_maxTextsPerLine = 64;

    // Where the lines of one kind come from, enough to write a report in their place.
    struct Source {
        QtMsgType type = QtDebugMsg;
        QByteArray category;
        QByteArray file;
        QByteArray function;
        int line = 0;
        QByteArray subject;
    };
    // Lines of one kind left out within a window, and the last of them.
    struct Report {
        Source source;
        int leftOut = 0;
        QString last;
    };

    explicit LogFloodGuard(int linesPerWindow = sc_defaultLinesPerWindow,
                           qint64 window = sc_defaultWindow);

    // Whether a line of this kind is written at now; 0 lines per window writes every
    // line. The reports due at now are taken first, so that the line opens a new
    // window when its kind's has ended.
    bool admit(QtMsgType type, const QMessageLogContext& context, const QString& message,
               qint64 now, const QByteArray& subject = {});
    // Takes the reports of the kinds whose window has ended by now.
    QList<Report> takeReports(qint64 now);
    // The time at which the next report is due, or -1 when no line is left out.
    qint64 nextReportDue() const;
    void setLinesPerWindow(int lines) { m_linesPerWindow = lines; }
    int linesPerWindow() const { return m_linesPerWindow; }
    // Kinds remembered, bare source lines included.
    int kindCount() const { return int(m_kinds.size()); }

private:
    struct Kind {
        Source source;
        qint64 windowStart = 0;
        int written = 0;
        int leftOut = 0;
        QString last;
        // Critical texts of this source line met within the window.
        int texts = 0;
        // A source line alone, neither about a subject nor told apart by its text.
        bool bare = false;
    };

    // The kind of a key, made at now when it is new; a kind whose window has ended and
    // that has nothing to report opens a new window.
    Kind& kindOf(const QByteArray& key, QtMsgType type, const QMessageLogContext& context,
                 const QByteArray& subject, qint64 now, bool bare = true);
    // The kind of a line by its source alone.
    static QByteArray bareKeyOf(QtMsgType type, const QMessageLogContext& context);
    // Forgets kinds with nothing to report, those whose window has ended first, and
    // keeps the bare source lines whose window is open; true when there is room for a
    // new kind then.
    bool makeRoom(qint64 now);
    // Forgets the kind at it, moving it to the next.
    void forget(QHash<QByteArray, Kind>::iterator& it);

    int m_linesPerWindow;
    const qint64 m_window;
    QHash<QByteArray, Kind> m_kinds;
    // Kinds that are not bare, which the bound counts.
    int m_boundKinds = 0;
    // Keys of the kinds with lines left out, so that reports are found without a walk
    // over every kind.
    QList<QByteArray> m_folding;
};
