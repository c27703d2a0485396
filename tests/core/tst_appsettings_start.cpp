#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrcore.h"
#include "fifowatch.h"
#include "unprivilegeduser.h"

// The settings file found at start. One that cannot be read or written is set
// aside under a ".bad-" name before anything reads it, the user is told where it
// was kept, and the settings are written again; one that cannot be set aside
// either is left alone. The settings store is built once per process, so each
// start runs in a child process of this program: one started with the variable
// below set to "1", or, for a start as this user, one forked for the start by a
// process started once with it set to "forks".
namespace {
const char* const sc_childVariable = "QUORVIN_SETTINGS_START_CHILD";
const QString sc_saved = QStringLiteral("saved");
// Ends the output of each forked start, followed by its exit status.
const QByteArray sc_endOfStart = QByteArrayLiteral("end of start");
// The time one start may take, the largest settings file included, on a machine
// many times slower than a quiet one.
constexpr int sc_startTimeoutMs = 60000;

// The child: starts the controller as the application does, prints each warning
// it shows at start (title and text, a line each) and, last, whether a switch of
// the settings was saved.
int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppLocalStorage::initialize();
    PcrCore core(nullptr, 60000);
    QSignalSpy warning(&core, &PcrCore::showWarningDialog);
    core.start();
    const bool shown = core.showDnaChart();
    core.toggleDnaVisibilityButton();
    // The warnings of the start are queued to the controller.
    QCoreApplication::sendPostedEvents(&core);
    QTextStream out(stdout);
    for (const QList<QVariant>& arguments : std::as_const(warning))
        out << arguments.at(0).toString() << '\n' << arguments.at(1).toString() << '\n';
    out << (core.showDnaChart() != shown ? sc_saved : QStringLiteral("not saved")) << '\n';
    return 0;
}

// Makes a start for each line read, in a process forked from this one, and
// writes its exit status after its output. Most of the time of a started
// program goes to loading its libraries, which a forked process finds loaded;
// nothing of the application is made here, so each start begins as in a
// program started anew.
int runForkedStarts(int argc, char* argv[]) {
    char line[16];
    const pid_t forks = ::getpid();
    while (std::fgets(line, sizeof line, stdin)) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            // A start never outlives the process that forked it: one the test gave up
            // waiting for ends with it, rather than changing the settings folder under
            // the next check.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != forks)
                std::_Exit(1);
            std::exit(runChild(argc, argv));
        }
        int status = 0;
        const bool ended = child > 0 && ::waitpid(child, &status, 0) == child;
        std::printf("%s %d\n", sc_endOfStart.constData(),
                    ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::fflush(stdout);
    }
    return 0;
}

// What a child showed: the warnings' lines, then whether the switch was saved.
struct ChildRun {
    QStringList warnings;
    QString result;
};

// The run a child's output tells of; empty when it wrote no result.
ChildRun childRun(const QByteArray& output) {
    QStringList lines = QString::fromUtf8(output).split('\n');
    lines.removeLast();
    ChildRun run;
    if (lines.isEmpty())
        return run;
    run.result = lines.takeLast();
    run.warnings = lines;
    return run;
}

QProcessEnvironment childEnvironment(const char* mode) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(sc_childVariable, mode);
    environment.insert("QT_LOGGING_RULES", "*.info=false");
    return environment;
}

// The process that forks the starts made as this user, started when first needed and
// again after a start that failed.
class ForkedStarts {
public:
    ForkedStarts() = default;
    ~ForkedStarts() { stop(); }
    ForkedStarts(const ForkedStarts&) = delete;
    ForkedStarts& operator=(const ForkedStarts&) = delete;

    // Makes one start; an empty run when it did not end with status 0 in time. A start
    // that failed ends the forking process, and with it the start if it still runs:
    // neither its output nor its changes to the settings reach a later start.
    ChildRun start() {
        if (m_process.state() != QProcess::Running && !begin())
            return {};
        const ChildRun run = awaitStart();
        if (run.result.isEmpty())
            stop();
        return run;
    }

private:
    bool begin() {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setProcessEnvironment(childEnvironment("forks"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        return m_process.waitForStarted(sc_startTimeoutMs);
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(sc_startTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(sc_startTimeoutMs);
        }
    }

    ChildRun awaitStart() {
        m_process.write("start\n");
        QByteArray output;
        const QDeadlineTimer deadline(sc_startTimeoutMs);
        qsizetype end = -1;
        while ((end = output.indexOf(sc_endOfStart)) < 0 || !output.endsWith('\n')) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running ||
                !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                m_process.kill();
                return {};
            }
            output += m_process.readAllStandardOutput();
        }
        if (output.mid(end + sc_endOfStart.size()).trimmed() != "0")
            return {};
        return childRun(output.left(end));
    }

    QProcess m_process;
};

// Starts the child as an ordinary user.
ChildRun startUnprivilegedChild() {
    QProcess child;
    QProcessEnvironment environment = childEnvironment("1");
    QTemporaryDir runtime;
    const QString program = QCoreApplication::applicationFilePath();
    UnprivilegedUser::give(runtime.path());
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    child.setProgram(UnprivilegedUser::program(program));
    child.setArguments(UnprivilegedUser::arguments(program));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForFinished(sc_startTimeoutMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {};
    return childRun(child.readAllStandardOutput());
}

QStringList asideFiles() {
    return AppLocalStorage::storageDir().entryList(
        {"settings.ini.bad-*"}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Opens the folders from HOME down to the data folder to every user.
void openWayToDataFolder() {
    for (QDir dir(AppLocalStorage::STORAGE_PATH);
         dir.path() != QDir::rootPath() && dir.path().startsWith(QDir::homePath()); dir.cdUp())
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

// Records, while it lives, every name moved away from a folder or removed from it.
class NamesGone {
public:
    explicit NamesGone(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        m_watched = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                                     IN_MOVED_FROM | IN_DELETE) >= 0;
    }
    ~NamesGone() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NamesGone(const NamesGone&) = delete;
    NamesGone& operator=(const NamesGone&) = delete;

    bool watched() const { return m_watched; }
    // The names gone so far; a lost event (a queue run over) counts as a name.
    QStringList names() const {
        QStringList gone;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                gone.append(event->mask & IN_Q_OVERFLOW ? QStringLiteral("(events lost)")
                                                        : QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return gone;
    }

private:
    int m_fd;
    bool m_watched = false;
};

int fileMode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

// The folders from HOME down to the data folder are opened to every user, and
// the data folder itself refuses them every change, while this lives.
class ReadOnlyDataFolder {
public:
    ReadOnlyDataFolder() {
        openWayToDataFolder();
        ::chmod(QFile::encodeName(AppLocalStorage::STORAGE_PATH).constData(), 0555);
    }
    ~ReadOnlyDataFolder() {
        ::chmod(QFile::encodeName(AppLocalStorage::STORAGE_PATH).constData(), 0755);
    }
    ReadOnlyDataFolder(const ReadOnlyDataFolder&) = delete;
    ReadOnlyDataFolder& operator=(const ReadOnlyDataFolder&) = delete;
};
} // namespace

class TstAppSettingsStart : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ForkedStarts> m_forked;

    // Starts the child: as an ordinary user when asked, else forked as this user.
    ChildRun startChild(bool unprivileged = false) {
        return unprivileged ? startUnprivilegedChild() : m_forked->start();
    }

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        m_forked = std::make_unique<ForkedStarts>();
    }

    void cleanupTestCase() { m_forked.reset(); }

    void init() {
        QDir(AppLocalStorage::STORAGE_PATH).removeRecursively();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void unusableFileIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("binary junk") << "file" << QByteArray("\x00\xff\xfe\x01junk\x80\n", 10);
        QTest::newRow("text that is no settings") << "file" << QByteArray("just some words\n");
        QTest::newRow("folder") << "folder" << QByteArray();
        QTest::newRow("fifo") << "fifo" << QByteArray();
    }

    void unusableFileIsSetAside() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        std::unique_ptr<FifoWatch> fifo;
        if (kind == "fifo") {
            QVERIFY((fifo = std::make_unique<FifoWatch>(path))->made());
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else {
            writeFile(path, content);
        }

        const ChildRun run = startChild();
        QCOMPARE(run.result, sc_saved);
        if (fifo)
            QCOMPARE(fifo->readers(), 0);

        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        const QString kept = AppLocalStorage::storageDir().filePath(aside.first());
        QCOMPARE(run.warnings.size(), 2);
        QCOMPARE(run.warnings.at(0), "Settings not loaded");
        QVERIFY2(run.warnings.at(1).contains(kept), qPrintable(run.warnings.at(1)));
        // Kept whole, whatever it is.
        if (kind == "file") {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
        QCOMPARE(QFileInfo::exists(kept + "/inside"), kind == "folder");
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &status), 0);
        QCOMPARE(S_ISFIFO(status.st_mode), kind == "fifo");
        // The settings are a file of their own again.
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(QSettings(path, QSettings::IniFormat).contains("ShowDnaChart"));
    }

    // Qt reads every line of the file it can parse: the file is set aside only
    // when not one value in it can be read, and the values read survive writes.
    // A line that Qt drops when it writes the file (a comment, a stray line) is
    // kept with the original aside, and the person is told.
    void fileIsSetAsideOnlyWhenNothingInItCanBeRead_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("told"); // the title of the notice; empty: none
        const QString notLoaded = QStringLiteral("Settings not loaded");
        const QString writtenAnew = QStringLiteral("Settings file written anew");
        const QByteArray values = "[General]\nlangId=3\nbellActiveForAll=false\n";
        QTest::newRow("comment") << "# written by hand\n" + values << writtenAnew;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + values << QString();
        QTest::newRow("stray line")
            << QByteArray("[General]\nlangId=3\nstray line\nbellActiveForAll=false\n")
            << writtenAnew;
        QTest::newRow("all junk") << QByteArray("just some words\n# and a comment\n") << notLoaded;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01junk\x80\n", 10) << notLoaded;
        // Readable and holding no value: nothing to keep aside, and nothing to tell.
        QTest::newRow("empty file") << QByteArray() << QString();
    }

    void fileIsSetAsideOnlyWhenNothingInItCanBeRead() {
        QFETCH(QByteArray, content);
        QFETCH(QString, told);
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        writeFile(path, content);

        const ChildRun run = startChild();
        QCOMPARE(run.result, sc_saved);
        QCOMPARE(asideFiles().size(), told.isEmpty() ? 0 : 1);
        QCOMPARE(run.warnings.size(), told.isEmpty() ? 0 : 2);
        if (!told.isEmpty())
            QCOMPARE(run.warnings.first(), told);
        QSettings stored(path, QSettings::IniFormat);
        QCOMPARE(stored.status(), QSettings::NoError);
        // Written at start and switched since.
        QVERIFY(stored.contains("ShowDnaChart"));
        const bool kept = told != QLatin1String("Settings not loaded") && !content.isEmpty();
        QCOMPARE(stored.value("langId", -1).toInt(), kept ? 3 : -1);
        QCOMPARE(stored.value("bellActiveForAll", true).toBool(), !kept);
    }

    // Files Qt reads without an error that hold none of the application's
    // settings: each is kept aside once with the user told, the settings are
    // written anew, and every later write is taken, at this start and the next.
    // One with lines that Qt cannot write back as it read them (a comment, a
    // line without an equals sign, an empty key, a key Qt writes back under
    // another name) is kept aside once too, and written anew with the
    // application's values and every line Qt writes back as read.
    void fileWithoutTheApplicationsKeysIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("told");       // the title of the notice; empty: none
        QTest::addColumn<int>("langId");         // stored after the start; -1: none
        QTest::addColumn<QByteArray>("dropped"); // not in the file after the start
        QTest::addColumn<QString>("keptKey");    // a key still in the file after the start
        const QString notLoaded = QStringLiteral("Settings not loaded");
        const QString writtenAnew = QStringLiteral("Settings file written anew");
        QByteArray utf16("\xFF\xFE", 2);
        for (const char c : QByteArray("[General]\r\nlangId=2\r\nbellActiveForAll=false\r\n"))
            utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        QTest::newRow("random bytes")
            << QByteArray("\x8f\x03=\xc1\x00\x7f\xe2K=\x19\n\xa4\x05\x00=x", 17) << notLoaded << -1
            << QByteArray() << QString();
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01=",
                                               21)
                                 << notLoaded << -1 << QByteArray() << QString();
        QTest::newRow("UTF-16") << utf16 << notLoaded << -1 << QByteArray() << QString();
        // Qt holds a key of an empty section under a name of its own.
        QTest::newRow("empty section")
            << QByteArray("[]\nlangId=2\n") << notLoaded << -1 << QByteArray() << QString();
        QTest::newRow("byte order mark and empty section")
            << QByteArray("\xEF\xBB\xBF[]\nlangId=2\n") << notLoaded << -1 << QByteArray()
            << QString();
        // Qt reads a key only up to a NUL byte as a key of its own.
        QTest::newRow("application's key cut at a NUL byte")
            << QByteArray("langId\0=2\n", 10) << notLoaded << -1 << QByteArray() << QString();
        // Qt takes a general section of any case for its own and writes it back
        // as it read it: the values are kept.
        QTest::newRow("section of another case")
            << QByteArray("[general]\nlangId=2\n[General]\nbellActiveForAll=false\n") << QString()
            << 2 << QByteArray() << QString();
        QTest::newRow("another section only")
            << QByteArray("[Window]\nlangId=2\n") << notLoaded << -1 << QByteArray() << QString();

        // The application's keys beside lines of other kinds. A line that Qt
        // writes back as it read it, the same key with the same value, is kept
        // and nothing is told.
        const QByteArray values = "[General]\nlangId=3\nbellActiveForAll=false\n";
        QTest::newRow("other keys beside")
            << QByteArray("[General]\nlangId=3\n\n[Window]\nwidth=3\n") << QString() << 3
            << QByteArray() << QStringLiteral("Window/width");
        // A large file is checked and written within the bound of a start. The
        // AddressSanitizer's build unwinds a whole stack at every allocation (its leak
        // check needs the full stacks of Qt's), and reading a key allocates several times:
        // there a smaller file takes the same path, and the normal build measures the time.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int keyCount = 2000;
#else
        constexpr int keyCount = 100000;
#endif
        QByteArray manyKeys = values + "[Many]\n";
        for (int i = 0; i < keyCount; ++i)
            manyKeys += "k" + QByteArray::number(i) + "=1\n";
        QTest::newRow("many keys beside") << manyKeys << QString() << 3 << QByteArray()
                                          << QStringLiteral("Many/k%1").arg(keyCount - 1);
        QTest::newRow("key with doubled slashes beside")
            << values + "a//b=1\n"
            << QString() << 3 << QByteArray() << QStringLiteral("a//b");
        QTest::newRow("key with doubled slashes in a section beside")
            << values + "[x]\na//b=1\n"
            << QString() << 3 << QByteArray() << QStringLiteral("x/a//b");
        QTest::newRow("key with a NUL byte beside")
            << values + QByteArray("langId\0=2\n", 10) << QString() << 3 << QByteArray()
            << QStringLiteral("langId") + QChar(0);
        QTest::newRow("spaces around the equals sign")
            << QByteArray("[General]\nlangId = 3\n") << QString() << 3 << QByteArray() << QString();
        QTest::newRow("value continued on the next line")
            << values + "note=a\\\n b\n"
            << QString() << 3 << QByteArray() << QStringLiteral("note");
        QTest::newRow("semicolon in a quoted value")
            << values + "note = \"a;b\"\n"
            << QString() << 3 << QByteArray() << QStringLiteral("note");
        QTest::newRow("lines ended by CR LF")
            << QByteArray("[General]\r\nlangId=3\r\n\r\n[Window]\r\nwidth=3\r\n") << QString() << 3
            << QByteArray() << QStringLiteral("Window/width");

        // A line Qt cannot write back as it read it: the original is kept aside
        // once, the person told once, the file written anew with every value of
        // the application and every other line Qt writes back as read.
        QTest::newRow("comment beside") << "# written by hand\n" + values + "[Window]\nwidth=3\n"
                                        << writtenAnew << 3 << QByteArray("# written by hand")
                                        << QStringLiteral("Window/width");
        QTest::newRow("comment after a semicolon beside")
            << values + "; written by hand\n"
            << writtenAnew << 3 << QByteArray("; written by hand") << QString();
        QTest::newRow("comment after a value")
            << QByteArray("[General]\nlangId=3 ; by hand\n") << writtenAnew << 3
            << QByteArray("by hand") << QString();
        QTest::newRow("comment between lines ended by CR LF")
            << QByteArray(
                   "[General]\r\nlangId=3\r\n# written by hand\r\nbellActiveForAll=false\r\n")
            << writtenAnew << 3 << QByteArray("# written by hand") << QString();
        QTest::newRow("line without an equals sign beside")
            << values + "stray line\n"
            << writtenAnew << 3 << QByteArray("stray line") << QString();
        QTest::newRow("key that comes out empty beside")
            << values + "\\=1\n"
            << writtenAnew << 3 << QByteArray("\\=1") << QString();
        QTest::newRow("empty key beside") << values + "=1\n"
                                          << writtenAnew << 3 << QByteArray("\n=1") << QString();
        QTest::newRow("empty key in a section beside")
            << values + "[x]\n=1\n"
            << writtenAnew << 3 << QByteArray("\n=1") << QString();
        QTest::newRow("key given twice") << QByteArray("[General]\nlangId=2\nlangId=3\n")
                                         << writtenAnew << 3 << QByteArray("langId=2") << QString();
        QTest::newRow("section without keys beside")
            << values + "[Window]\n"
            << writtenAnew << 3 << QByteArray("[Window]") << QString();
        QTest::newRow("comment beside a key with doubled slashes")
            << "# written by hand\n" + values + "a//b=1\n"
            << writtenAnew << 3 << QByteArray("# written by hand") << QStringLiteral("a//b");
        QTest::newRow("key with a leading slash beside")
            << values + "/a=1\n"
            << writtenAnew << 3 << QByteArray("\na=1") << QString();
        // Qt never looks up the key it would write back under another name.
        QTest::newRow("key with doubled slashes in a section written back under another name")
            << QByteArray("langId=2\n[%GenEral]\na//b=1\n") << writtenAnew << 2 << QByteArray("b=1")
            << QString();
        QTest::newRow("section written back under another name beside")
            << QByteArray("langId=2\n[%GenEral]\nx=1\n") << writtenAnew << 2 << QByteArray("x=1")
            << QString();
    }

    void fileWithoutTheApplicationsKeysIsSetAside() {
        QFETCH(QByteArray, content);
        QFETCH(QString, told);
        QFETCH(int, langId);
        QFETCH(QByteArray, dropped);
        QFETCH(QString, keptKey);
        const bool setAside = !told.isEmpty();
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        writeFile(path, content);

        // A start killed at any moment finds the settings it had: a file written
        // anew replaces the old one in one step, which is never moved away first.
        const NamesGone gone(AppLocalStorage::STORAGE_PATH);
        QVERIFY(gone.watched());
        const ChildRun run = startChild();
        QCOMPARE(run.result, sc_saved);
        if (told == QLatin1String("Settings file written anew"))
            QVERIFY2(!gone.names().contains("settings.ini"), qPrintable(gone.names().join(' ')));
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        if (setAside) {
            const QString kept = AppLocalStorage::storageDir().filePath(aside.first());
            QCOMPARE(run.warnings.size(), 2);
            QCOMPARE(run.warnings.at(0), told);
            QVERIFY2(run.warnings.at(1).contains(kept), qPrintable(run.warnings.at(1)));
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        } else {
            QCOMPARE(run.warnings, QStringList());
        }
        const auto checkStored = [&] {
            QSettings stored(path, QSettings::IniFormat);
            QCOMPARE(stored.status(), QSettings::NoError);
            QVERIFY(stored.contains("ShowDnaChart"));
            QCOMPARE(stored.value("langId", -1).toInt(), langId);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(dropped.isEmpty() || !text.contains(dropped), text.constData());
            QVERIFY2(keptKey.isEmpty() || stored.allKeys().contains(keptKey), text.constData());
        };
        checkStored();

        // The file written anew is the settings file from now on.
        const ChildRun next = startChild();
        QCOMPARE(next.result, sc_saved);
        QCOMPARE(next.warnings, QStringList());
        QCOMPARE(asideFiles().size(), setAside ? 1 : 0);
        checkStored();
    }

    // A settings file written anew keeps the mode the person gave it, and so
    // does every later write: a file made read-only stays so, and a write the
    // user may not make to it is refused.
    void fileWrittenAnewKeepsItsMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("read-only") << 0444 << false;
        QTest::newRow("owner only") << 0600 << false;
        QTest::newRow("read-only, an ordinary user") << 0444 << true;
        QTest::newRow("owner only, an ordinary user") << 0600 << true;
    }

    void fileWrittenAnewKeepsItsMode() {
        QFETCH(int, mode);
        QFETCH(bool, unprivileged);
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        writeFile(path, "[General]\nlangId=3\n[%GenEral]\nx=1\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (unprivileged) {
            openWayToDataFolder();
            QVERIFY(UnprivilegedUser::give(AppLocalStorage::STORAGE_PATH));
            QVERIFY(UnprivilegedUser::give(path));
        }
        const bool asRoot = ::geteuid() == 0 && !(unprivileged && UnprivilegedUser::switches());

        const ChildRun run = startChild(unprivileged);
        QCOMPARE(run.result, asRoot || (mode & 0200) ? sc_saved : QStringLiteral("not saved"));
        QVERIFY2(run.warnings.size() >= 2, qPrintable(run.warnings.join('\n')));
        QCOMPARE(run.warnings.first(), "Settings file written anew");
        QCOMPARE(asideFiles().size(), 1);
        QCOMPARE(fileMode(path), mode);
        QSettings stored(path, QSettings::IniFormat);
        QCOMPARE(stored.value("langId", -1).toInt(), 3);
    }

    // A FIFO in a data folder the user cannot change: it can be neither read nor
    // set aside, so it is never opened. The run goes on with the default settings
    // in memory, saves none of them and tells the user at start.
    void fileThatCannotBeSetAsideIsLeftAlone() {
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        FifoWatch fifo(path);
        QVERIFY(fifo.made());
        // Readable for the user, so that a reader would wait on it.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        ChildRun run;
        {
            const ReadOnlyDataFolder readOnly;
            run = startChild(true);
        }
        QCOMPARE(fifo.readers(), 0);
        QCOMPARE(run.result, "not saved");
        QCOMPARE(run.warnings.size(), 2);
        QCOMPARE(run.warnings.at(0), "Settings not loaded");
        QVERIFY2(run.warnings.at(1).contains(path), qPrintable(run.warnings.at(1)));
        QVERIFY(asideFiles().isEmpty());
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariable(sc_childVariable) == QLatin1String("forks"))
        return runForkedStarts(argc, argv);
    if (qEnvironmentVariableIsSet(sc_childVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TstAppSettingsStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appsettings_start.moc"
