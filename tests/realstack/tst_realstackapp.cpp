#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../core/programtestdata.h"
#include "ctpcycler.h"
#include "uhidctpdevice.h"

namespace {
constexpr int sc_wait = 90000;
} // namespace

// The application as a user starts it, in the test guest: the real quorvin binary,
// offscreen, with a fresh home folder, and a generation-4 cycler made through uhid. The
// application has no way to be driven from outside without a hook of its own, so the
// test watches what it writes: its log file and its library file in the documents
// folder. The run is started on the cycler itself, as its own keys would.
class TestRealStackApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheCyclerAndFollowsItsRun();

private:
    // The application's log as far as written; empty while it has none.
    QString logText() const;

    QTemporaryDir m_home;
};

void TestRealStackApp::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
    QVERIFY(m_home.isValid());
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

void TestRealStackApp::listsTheCyclerAndFollowsItsRun() {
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

    const QString binary = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvin");
    QVERIFY2(QFile::exists(binary), qPrintable(binary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("run")));
    QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProcessChannelMode(QProcess::ForwardedChannels);
    application.start(binary, {});
    QVERIFY(application.waitForStarted());

    // Found by the application's USB poller and listed in its devices model ...
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Device listed:")), sc_wait);
    // ... opened, initialised through CTP, its settings and stored program read back.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("DEVICE INIT FINISHED")), sc_wait);
    QTRY_VERIFY_WITH_TIMEOUT(cycler.sendsStates(), sc_wait);
    const QString log = logText();
    QVERIFY2(log.contains(QStringLiteral("Guest cycler")), qPrintable(log));
    QVERIFY(!device.payloads().isEmpty());
    QCOMPARE(device.badFrames(), 0);
    // The program read back from the cycler is taken into the library, which is saved.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(m_home.filePath(QStringLiteral("Documents/QuorvinData/protocols0"))),
        sc_wait);

    // A run started on the cycler reaches the application.
    cycler.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Status 1 TIME: 1")), sc_wait);
    QCOMPARE(device.badFrames(), 0);

    application.terminate();
    QVERIFY(application.waitForFinished(sc_wait));
}

QTEST_GUILESS_MAIN(TestRealStackApp)
#include "tst_realstackapp.moc"
