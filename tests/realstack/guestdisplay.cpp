/*
 * Runs an Xvfb server and the programs that act on it. start launches Xvfb and reads the display
 * number it prints, which becomes m_name. run passes that name as DISPLAY to each child it starts,
 * so findWindow, click and grab rely on a successful start. Every failure leaves its reason in
 * m_error, and the long waits go through QTest::qWaitFor, which keeps processing events. The
 * server is stopped along with the object.
 */
#include "guestdisplay.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include "guestpace.h"

namespace {
// Both bounds grow with the guest's pace and never fall below these quiet-machine values.
const int sc_stopWait = GuestPace::scaled(5000);
const int sc_startWait = GuestPace::scaled(30000);

// Ends a process that is still running: asked first, then forced.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    // Ask politely first; a process that ignores the request is killed, and the second wait reaps
    // it.
    if (!process.waitForFinished(sc_stopWait)) {
        process.kill();
        process.waitForFinished(sc_stopWait);
    }
}

// Only the last 2000 bytes, so that a verbose stderr does not swamp the error message.
QString tail(const QByteArray& text) {
    return QString::fromLocal8Bit(text.right(2000)).trimmed();
}
} // namespace

GuestDisplay::~GuestDisplay() {
    stop(m_server);
}

bool GuestDisplay::start(const QSize& screen, int timeout) {
    // With -displayfd the server takes the first free display number and writes it to
    // its standard output once it accepts clients.
    m_server.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(sc_startWait)) {
        m_error = QStringLiteral("cannot start Xvfb: %1").arg(m_server.errorString());
        return false;
    }
    // Also ends early if Xvfb exits, since then no line will ever come; readLine then gives
    // nothing and the empty-number branch reports stderr.
    const bool answered = QTest::qWaitFor(
        [this] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
        timeout);
    // On a timeout nothing is read, so both timeout and early exit end in the same error path.
    const QByteArray number = answered ? m_server.readLine().trimmed() : QByteArray();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb took no display within %1 ms: %2")
                      .arg(timeout)
                      .arg(tail(m_server.readAllStandardError()));
        stop(m_server);
        return false;
    }
    // A printed "0" gives the DISPLAY value ":0".
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

bool GuestDisplay::run(const QString& program, const QStringList& arguments, int timeout,
                       QByteArray* output) {
    QProcess process;
    // Children inherit the test's environment; only the display and the Qt platform plugin are
    // forced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(sc_startWait)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    // On timeout the child is stopped before returning, so no stray process outlives the call.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeout)) {
        stop(process);
        m_error = QStringLiteral("%1 %2 did not finish within %3 ms")
                      .arg(program, arguments.join(QLatin1Char(' ')))
                      .arg(timeout);
        return false;
    }
    // A crash or any nonzero exit code counts as failure, and no output is handed back.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2 failed (%3): %4")
                      .arg(program, arguments.join(QLatin1Char(' ')))
                      .arg(process.exitCode())
                      .arg(tail(process.readAllStandardError()));
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return true;
}

QRect GuestDisplay::findWindow(const QString& title, int timeout) {
    QByteArray windows;
    // Anchored and escaped, so the title matches whole and literally: "A+B" matches only that
    // exact name.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    if (!run(QStringLiteral("xdotool"),
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), pattern},
             timeout, &windows)) {
        return {};
    }
    // --sync waits until at least one window matches; only the first id listed is used.
    const QByteArray window = windows.split('\n').constFirst().trimmed();
    QByteArray geometry;
    if (!run(QStringLiteral("xdotool"),
             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
              QString::fromLatin1(window)},
             timeout, &geometry)) {
        return {};
    }
    // Lines such as "X=0", "WIDTH=1280".
    QHash<QByteArray, int> values;
    for (const QByteArray& line : geometry.split('\n')) {
        const int equals = line.indexOf('=');
        // Skips lines with no '=' or with an empty key.
        if (equals > 0) {
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
    }
    // A missing key reads as 0, so a reply without WIDTH or HEIGHT yields an empty rectangle.
    const QRect rect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                     values.value("HEIGHT"));
    // The rectangle is still returned; callers test isEmpty() and read errorText().
    if (rect.isEmpty()) {
        m_error = QStringLiteral("no geometry for window %1: %2")
                      .arg(QString::fromLatin1(window), QString::fromLatin1(geometry));
    }
    return rect;
}

bool GuestDisplay::click(const QPoint& point, int timeout) {
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")},
               timeout);
}

bool GuestDisplay::grab(const QString& file, int timeout) {
    // The screengrab tool is looked up in the test binary's own folder and receives the file as
    // its only argument.
    return run(QCoreApplication::applicationDirPath() + QStringLiteral("/screengrab"), {file},
               timeout);
}
