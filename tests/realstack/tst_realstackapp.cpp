#include <functional>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include "../core/programtestdata.h"
#include "ctpcycler.h"
#include "guestdisplay.h"
#include "guestpace.h"
#include "uhidctpdevice.h"

namespace {
// Bounds of the steps at the guest's pace; a failure says which step it was.
const int sc_startWait = GuestPace::scaled(60000);
const int sc_runWait = GuestPace::scaled(30000);
constexpr int sc_logTail = 1500;
constexpr int sc_statePeriod = 1000;
// A click shows in the application's log within this; a click that came before the
// window could take it is repeated.
const int sc_clickWait = GuestPace::scaled(8000);
constexpr int sc_clickAttempts = 4;
const int sc_toolWait = GuestPace::scaled(20000);
const QSize sc_screen(1280, 800);

// Places in the application's main window, from its layout: the menu column at the
// left, the page header above the list of the Library page, whose rows have a fixed
// height. The current row shows its buttons RUN, EDIT, COPY and DELETE at its right,
// each as wide as high, apart by the row margin; the first row's buttons keep clear of
// the round add button at the top right of the list.
namespace MainWindow {
constexpr int menuWidth = 224;
constexpr int headerHeight = 70;
constexpr int rowHeight = 66;
constexpr double rowButtonSize = rowHeight * 0.65;
constexpr int rowMargin = 20;
constexpr int addButtonSize = 64;
constexpr int addButtonClearance = 5;
constexpr int rowButtons = 4;

// A point of the first row away from its star and its buttons: a click makes it current.
QPoint firstRow(const QRect& window) {
    return window.topLeft() + QPoint(menuWidth + 300, headerHeight + rowHeight / 2);
}

// The middle of the first row's RUN button, the first of its buttons.
QPoint firstRowRunButton(const QRect& window) {
    // The add button stands a quarter of its size from the right edge.
    const double buttonsRight =
        window.width() - addButtonSize - addButtonSize / 4.0 - addButtonClearance;
    const double runLeft = buttonsRight - rowButtons * rowButtonSize - (rowButtons - 1) * rowMargin;
    return window.topLeft() +
           QPoint(qRound(runLeft + rowButtonSize / 2), headerHeight + rowHeight / 2);
}

// The Monitor page shows the current device's tab below its tab bar; the tab's status
// panel, at its top left, starts with the round play/pause button.
constexpr int tabBarHeight = 70;
constexpr int tabMargin = 10;
constexpr int panelPadding = 15;
constexpr int roundButtonSize = 48;

// A point of the play/pause button, left or right of its middle: two clicks in a row
// go to points apart, so that they are never taken for a double click.
QPoint playPauseButton(const QRect& window, int side) {
    const int offset = tabMargin + panelPadding + roundButtonSize / 2;
    return window.topLeft() +
           QPoint(menuWidth + offset + side * roundButtonSize / 4, tabBarHeight + offset);
}
} // namespace MainWindow
} // namespace

// The application as a user starts it, in the test guest: the real quorvin binary on a
// virtual X display, with a fresh home folder, and a generation-4 cycler made through
// uhid. The test watches what the application writes (its log file and its library
// file in the documents folder) and, as the user, clicks in its window: the program
// that the application read from the cycler is run from the Library page, which sends
// it to the cycler and so starts it there, then paused and played again with the
// Monitor tab's button.
class TestRealStackApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void runsAProgramOnTheCyclerFromTheLibrary();

private:
    // The application's log as far as written; empty while it has none.
    QString logText() const;
    // Waits with the event loop running, so that the cycler goes on answering.
    static bool waitFor(const std::function<bool()>& condition, int timeout);
    // A failure message with the end of the application's log.
    QByteArray failure(const char* what) const;
    // Clicks the points in turn until the application logs that text, a few times at
    // most: a click that comes before the window can take it is lost.
    bool clickUntilLogged(const QList<QPoint>& points, const QString& logged);

    QTemporaryDir m_home;
    GuestDisplay m_display;
    // Ends after the failure picture, in cleanup().
    QProcess m_application;
};

void TestRealStackApp::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
    for (const QString& tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            QFAIL(qPrintable(tool + QStringLiteral(" is missing (scripts/install-deps.sh)")));
        }
    }
    QVERIFY(m_home.isValid());
    QVERIFY2(m_display.start(sc_screen, sc_toolWait), qPrintable(m_display.errorText()));
}

// A failed step leaves a picture of the screen beside the test's log, when the guest
// names its output folder.
void TestRealStackApp::cleanup() {
    const QString out = qEnvironmentVariable("QUORVIN_REALSTACK_OUT");
    if (QTest::currentTestFailed() && !out.isEmpty()) {
        const QString file = out + QStringLiteral("/tst_realstackapp-screen.png");
        if (m_display.grab(file, sc_toolWait)) {
            qInfo() << "The screen at the failure:" << file;
        }
    }
    if (m_application.state() != QProcess::NotRunning) {
        m_application.kill();
        m_application.waitForFinished(sc_toolWait);
    }
}

QString TestRealStackApp::logText() const {
    QString text;
    QDirIterator logs(m_home.path(), {QStringLiteral("*.log")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        if (file.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(file.readAll());
        }
    }
    return text;
}

void TestRealStackApp::runsAProgramOnTheCyclerFromTheLibrary() {
    const UhidCtpDevice::Ids ids{0x1A86, 0xE010, QStringLiteral("PCR cycler"),
                                 QStringLiteral("RS-APP1")};
    UhidCtpDevice device(ids, UhidCtpDevice::usbV4());
    QVERIFY2(device.plug(), qPrintable(device.errorText()));
    CtpCycler<CyclerSchemaV4> cycler(&device);
    const ProgramV4 stored(QStringLiteral("Guest stored"),
                           QJsonDocument(QJsonArray{TestData::pcrPart(true, 2)}).toJson(), false,
                           Program::PT_PCR);
    QVERIFY(stored.isValid());
    cycler.setProgram(*stored.pcrProtocol());
    cycler.reportEvery(sc_statePeriod);

    const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvin");
    QVERIFY2(QFile::exists(binary), qPrintable(binary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_display.name());
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("run")));
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_application.setProcessEnvironment(environment);
    m_application.setProcessChannelMode(QProcess::ForwardedChannels);
    m_application.start(binary, {});
    QVERIFY(m_application.waitForStarted(sc_toolWait));

    // Found by the application's USB poller and listed in its devices model, opened,
    // initialised through CTP, its settings and stored program read back; the program is
    // taken into the library, which is saved.
    QVERIFY2(waitFor([this] { return logText().contains(QStringLiteral("Device listed:")); },
                     sc_startWait),
             failure("the application did not list the cycler").constData());
    QVERIFY2(waitFor([this] { return logText().contains(QStringLiteral("DEVICE INIT FINISHED")); },
                     sc_startWait),
             failure("the application did not initialise the cycler").constData());
    QVERIFY2(waitFor([&cycler] { return cycler.sendsStates(); }, sc_startWait),
             failure("the application did not ask the cycler for its states").constData());
    QVERIFY2(logText().contains(QStringLiteral("Guest cycler")),
             failure("the cycler's name is not in the log").constData());
    QVERIFY(!device.payloads().isEmpty());
    QCOMPARE(device.badFrames(), 0);
    const QString library = m_home.filePath(QStringLiteral("Documents/QuorvinData/protocols0"));
    QVERIFY2(waitFor([&library] { return QFile::exists(library); }, sc_startWait),
             failure("the program read from the cycler was not saved in the library").constData());

    // The user makes the library's only program current and clicks its RUN button: the
    // program goes to the cycler, which runs a program sent to it.
    const QRect window = m_display.findWindow(QStringLiteral("Quorvin"), sc_startWait);
    QVERIFY2(!window.isEmpty(), qPrintable(m_display.errorText()));
    QVERIFY2(clickUntilLogged({MainWindow::firstRow(window), MainWindow::firstRowRunButton(window)},
                              QStringLiteral("PcrCore::runProgram")),
             failure("the application took no run request from clicks on the first row of its "
                     "library and on that row's RUN button")
                 .constData());
    // Logged a moment after the run request, which may be read in between.
    QVERIFY2(
        waitFor(
            [this] { return logText().contains(QStringLiteral("Finally run program on device")); },
            sc_runWait),
        failure("the run request did not go to the cycler").constData());
    QVERIFY2(waitFor([&cycler] { return cycler.programsReceived() == 1; }, sc_runWait),
             failure("the cycler got no program").constData());
    QCOMPARE(cycler.hostCommands().first(), QStringLiteral("program Guest stored"));
    QCOMPARE(cycler.status(), int(CyclerMessages::Running));
    // The application follows the run on its Monitor page, which it shows now.
    QVERIFY2(waitFor([this] { return logText().contains(QStringLiteral("Status 1 TIME: 2")); },
                     sc_runWait),
             failure("the application did not take the cycler's running states").constData());

    // The user pauses the run and plays it again with the Monitor tab's play/pause
    // button: the cycler gets the two commands and follows them.
    QVERIFY2(clickUntilLogged({MainWindow::playPauseButton(window, -1)},
                              QStringLiteral("PAUSE CLICKED")),
             failure("the Monitor tab's pause button took no click").constData());
    QVERIFY2(waitFor([&cycler] { return cycler.status() == CyclerMessages::Paused; }, sc_runWait),
             qPrintable(QStringLiteral("the cycler did not pause; it got: ") +
                        cycler.hostCommands().join(QStringLiteral(", "))));
    // The panel takes a click again once the application has taken the paused state; a
    // second paused report comes after that.
    QVERIFY2(waitFor([this] { return logText().count(QStringLiteral("Status 0 TIME:")) >= 2; },
                     sc_runWait),
             failure("the application did not take the paused state").constData());
    QVERIFY2(
        clickUntilLogged({MainWindow::playPauseButton(window, 1)}, QStringLiteral("PLAY CLICKED")),
        failure("the Monitor tab's play button took no click").constData());
    QVERIFY2(waitFor([&cycler] { return cycler.status() == CyclerMessages::Running; }, sc_runWait),
             qPrintable(QStringLiteral("the cycler did not run again; it got: ") +
                        cycler.hostCommands().join(QStringLiteral(", "))));
    QCOMPARE(cycler.hostCommands(),
             QStringList({QStringLiteral("program Guest stored"),
                          QStringLiteral("state %1").arg(CyclerMessages::Paused),
                          QStringLiteral("state %1").arg(CyclerMessages::StartUp)}));
    QVERIFY2(waitFor(
                 [this] {
                     const QString log = logText();
                     return log.indexOf(QStringLiteral("Status 1 TIME:"),
                                        log.indexOf(QStringLiteral("PLAY CLICKED"))) >= 0;
                 },
                 sc_runWait),
             failure("the application did not take the running state after play").constData());
    QCOMPARE(cycler.programsReceived(), 1);
    QCOMPARE(device.badFrames(), 0);

    m_application.terminate();
    QVERIFY(m_application.waitForFinished(sc_toolWait));
}

bool TestRealStackApp::clickUntilLogged(const QList<QPoint>& points, const QString& logged) {
    for (int attempt = 0; attempt < sc_clickAttempts; ++attempt) {
        for (const QPoint& point : points) {
            // The time matches the application's log lines.
            qInfo() << "Click at" << point << QTime::currentTime().toString(Qt::ISODateWithMs);
            if (!m_display.click(point, sc_toolWait)) {
                qWarning() << m_display.errorText();
                return false;
            }
        }
        if (waitFor([this, &logged] { return logText().contains(logged); }, sc_clickWait)) {
            return true;
        }
    }
    return false;
}

bool TestRealStackApp::waitFor(const std::function<bool()>& condition, int timeout) {
    return QTest::qWaitFor(condition, timeout);
}

QByteArray TestRealStackApp::failure(const char* what) const {
    return QByteArray(what) + "; the application's log ends with:\n" +
           logText().right(sc_logTail).toUtf8();
}

QTEST_GUILESS_MAIN(TestRealStackApp)
#include "tst_realstackapp.moc"
