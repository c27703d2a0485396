#include <atomic>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/safefile.h"
#include "unprivilegeduser.h"

// Writes through symbolic links: every link on the way to the file written, the
// folders' as well as the file's own, is checked, and the file written is the one
// that was checked, whatever another user renames meanwhile.
namespace {
const QByteArray sc_mine = "mine\n";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The files and folders of a folder, hidden ones included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A folder of the user's with a file of the user's in it ("mine/notes.csv"), and
// a folder every user may write ("shared"), owned by the user or by another user.
class Layout {
public:
    Layout(mode_t sharedMode, bool sharedForeign)
        : m_home(QDir::home().filePath("user-XXXXXX")) {
        m_made = m_home.isValid() && setMode(m_home.path(), 0755) && QDir().mkpath(path("mine")) &&
                 setMode(path("mine"), 0755) && writeFile(path("mine/notes.csv"), sc_mine) &&
                 QDir().mkpath(path("shared")) && setMode(path("shared"), sharedMode) &&
                 (!sharedForeign || UnprivilegedUser::give(path("shared")));
    }
    bool made() const { return m_made; }
    QString path(const QString& relative) const { return m_home.filePath(relative); }

    // A link "<where> > <target> > <owner>": the target relative to the home folder,
    // or taken as it is when it starts with a dot; the owner "user" or "other".
    bool addLink(const QString& spec) const {
        const QStringList parts = spec.split(" > ");
        if (parts.size() != 3)
            return false;
        const QString where = path(parts.at(0));
        const QString target = parts.at(1).startsWith('.') ? parts.at(1) : path(parts.at(1));
        const QString folder = QFileInfo(where).path();
        if (!QFileInfo::exists(folder) && !(QDir().mkpath(folder) && setMode(folder, 0755)))
            return false;
        return QFile::link(target, where) &&
               (parts.at(2) == "user" || UnprivilegedUser::give(where));
    }

private:
    QTemporaryDir m_home;
    bool m_made = false;
};
} // namespace

class TstSafeFile : public QObject {
    Q_OBJECT
private slots:
    void linksOnTheWayAreChecked_data() {
        QTest::addColumn<int>("sharedMode");
        QTest::addColumn<bool>("sharedForeign"); // the shared folder is another user's
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("refusedLink"); // named in the refusal; none: followed
        QTest::addColumn<QString>("written");
        const QString csv = "shared/results/notes.csv";
        QTest::newRow("another user's link as the file's name")
            << 01777 << false << QStringList{"shared/notes.csv > mine/notes.csv > other"}
            << "shared/notes.csv"
            << "shared/notes.csv" << QString();
        QTest::newRow("another user's link as a folder on the way")
            << 01777 << false << QStringList{"shared/results > mine > other"} << csv
            << "shared/results" << QString();
        QTest::newRow("another user's relative link as a folder on the way")
            << 01777 << false << QStringList{"shared/results > ../mine > other"} << csv
            << "shared/results" << QString();
        QTest::newRow("another user's link on the way, folder without the sticky bit")
            << 0777 << false << QStringList{"shared/results > mine > other"} << csv
            << "shared/results" << QString();
        QTest::newRow("another user's link in that user's shared folder")
            << 01777 << true << QStringList{"shared/results > mine > other"} << csv
            << "shared/results" << QString();
        QTest::newRow("another user's link in that user's folder without the sticky bit")
            << 0777 << true << QStringList{"shared/notes.csv > mine/notes.csv > other"}
            << "shared/notes.csv"
            << "shared/notes.csv" << QString();
        QTest::newRow("another user's link in a folder open to a group")
            << 0775 << false << QStringList{"shared/results > mine > other"} << csv
            << "shared/results" << QString();
        QTest::newRow("another user's link in that user's own folder")
            << 0755 << true << QStringList{"shared/notes.csv > mine/notes.csv > other"}
            << "shared/notes.csv"
            << "shared/notes.csv" << QString();
        QTest::newRow("the user's link leads to another user's link")
            << 01777 << false
            << QStringList{"shared/results > mine > other", "out > shared/results > user"}
            << "out/notes.csv"
            << "shared/results" << QString();
        QTest::newRow("the user's own link on the way is followed")
            << 01777 << false << QStringList{"shared/results > mine > user"} << csv << QString()
            << "mine/notes.csv";
        QTest::newRow("the user's own link as the file's name is followed")
            << 01777 << false << QStringList{"shared/notes.csv > mine/notes.csv > user"}
            << "shared/notes.csv" << QString() << "mine/notes.csv";
        QTest::newRow("another user's link in a folder only the user writes is followed")
            << 01777 << false << QStringList{"private/results > mine > other"}
            << "private/results/notes.csv" << QString() << "mine/notes.csv";
    }

    // A link another user planted in a folder others may write is refused, named,
    // wherever it stands on the way; a link the user may trust is followed, and the
    // file it leads to is the one named as written.
    void linksOnTheWayAreChecked() {
        QFETCH(int, sharedMode);
        QFETCH(bool, sharedForeign);
        QFETCH(QStringList, links);
        QFETCH(QString, chosen);
        QFETCH(QString, refusedLink);
        QFETCH(QString, written);
        const bool foreign = sharedForeign || links.join('\n').contains("> other");
        if (foreign && !UnprivilegedUser::switches())
            QSKIP("Needs links made by another user than the one running the test");
        const Layout layout(mode_t(sharedMode), sharedForeign);
        QVERIFY(layout.made());
        for (const QString& link : std::as_const(links))
            QVERIFY2(layout.addLink(link), qPrintable(link));
        const QString target = layout.path(chosen);

        const QString refusal = SafeFile::refusedLink(target);
        const QString shown = SafeFile::writtenPath(target);
        QString error;
        const bool done = SafeFile::write(target, "export\n", &error);
        if (!refusedLink.isEmpty()) {
            QVERIFY(!done);
            QVERIFY2(refusal.contains(layout.path(refusedLink)), qPrintable(refusal));
            QCOMPARE(error, refusal);
            QCOMPARE(shown, QString());
            QCOMPARE(readAll(layout.path("mine/notes.csv")), sc_mine);
            QVERIFY(QFileInfo(layout.path(refusedLink)).isSymLink());
        } else {
            QVERIFY2(done, qPrintable(error));
            QCOMPARE(refusal, QString());
            QCOMPARE(shown, layout.path(written));
            QCOMPARE(readAll(layout.path(written)), "export\n");
        }
        QCOMPARE(entries(layout.path("mine")), QStringList{"notes.csv"});
    }

    void replacedFileKeepsItsMode_data() {
        QTest::addColumn<int>("mode"); // of the file replaced; none: a new file
        QTest::addColumn<int>("folderMode");
        QTest::newRow("new file") << -1 << 0700;
        QTest::newRow("private file") << 0600 << 0700;
        QTest::newRow("file a group may read") << 0640 << 0700;
        QTest::newRow("another user's file a group may write") << 0664 << 0755;
        QTest::newRow("another user's private file in a folder open to everyone") << 0600 << 01777;
    }

    // A file replaced keeps its mode, a new one gets the usual mode, and no
    // temporary file is left beside it. A file replaced keeps its owner and group
    // too, as far as the user may give them, but not in a folder others may
    // write: there another user could have made the file only to be given what
    // the user writes.
    void replacedFileKeepsItsMode() {
        QFETCH(int, mode);
        QFETCH(int, folderMode);
        const QTemporaryDir folder(QDir::home().filePath("mode-XXXXXX"));
        QVERIFY(setMode(folder.path(), mode_t(folderMode)));
        const QString path = folder.filePath("notes.csv");
        const QByteArray name = QFile::encodeName(path);
        const bool foreign = QByteArray(QTest::currentDataTag()).startsWith("another user");
        if (foreign && !UnprivilegedUser::switches())
            QSKIP("Needs a file of another user than the one running the test");
        struct stat before {};
        if (mode >= 0) {
            QVERIFY(writeFile(path, "old\n"));
            QVERIFY(setMode(path, mode_t(mode)));
            QVERIFY(!foreign || UnprivilegedUser::give(path));
            QCOMPARE(::stat(name.constData(), &before), 0);
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QString error;
        QVERIFY2(SafeFile::write(path, "new\n", &error), qPrintable(error));
        QCOMPARE(readAll(path), "new\n");
        struct stat status {};
        QCOMPARE(::stat(name.constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 0777), mode >= 0 ? mode : int(0666 & ~mask));
        const bool shared = (folderMode & 0022) != 0;
        if (mode >= 0 && !shared) {
            QCOMPARE(status.st_uid, before.st_uid);
            QCOMPARE(status.st_gid, before.st_gid);
        } else {
            QCOMPARE(status.st_uid, ::geteuid());
        }
        QCOMPARE(entries(folder.path()), QStringList{"notes.csv"});
    }

    void pathEndsWhereTheSystemEndsIt_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written"); // none: the write is refused
        QTest::newRow("name of the longest length")
            << QString(NAME_MAX, 'n') << QString(NAME_MAX, 'n');
        QTest::newRow("name of the longest length in characters of two bytes")
            << QString(NAME_MAX / 2, QChar(0x00e9)) << QString(NAME_MAX / 2, QChar(0x00e9));
        QTest::newRow("parent of a link to a folder") << "latest/../notes.csv"
                                                      << "runs/notes.csv";
        QTest::newRow("file named as a folder") << "mine/notes.csv/" << QString();
        QTest::newRow("new name named as a folder") << "mine/new/" << QString();
        QTest::newRow("named pipe") << "pipe" << QString();
    }

    // A path leads the write where the system would lead it, a link's parent
    // folder being the parent of the folder it leads to; a name the system takes
    // is written, and what the write could only replace with something else (a
    // folder, a named pipe) is refused and left as it was.
    void pathEndsWhereTheSystemEndsIt() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        const Layout layout(0755, false);
        QVERIFY(layout.made());
        QVERIFY(QDir().mkpath(layout.path("runs/today")));
        QVERIFY(layout.addLink("latest > runs/today > user"));
        const QByteArray pipe = QFile::encodeName(layout.path("pipe"));
        QVERIFY(::mkfifo(pipe.constData(), 0644) == 0);

        QString error;
        const bool done = SafeFile::write(layout.path(chosen), "export\n", &error);
        struct stat status {};
        QCOMPARE(::lstat(pipe.constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        QCOMPARE(readAll(layout.path("mine/notes.csv")), sc_mine);
        QCOMPARE(entries(layout.path("mine")), QStringList{"notes.csv"});
        if (written.isEmpty()) {
            QVERIFY(!done);
            QVERIFY(!error.isEmpty());
            QCOMPARE(entries(layout.path("")),
                     (QStringList{"latest", "mine", "pipe", "runs", "shared"}));
        } else {
            QVERIFY2(done, qPrintable(error));
            QCOMPARE(readAll(layout.path(written)), "export\n");
            QCOMPARE(entries(QFileInfo(layout.path(written)).path()).size(),
                     written.startsWith("runs/") ? 2 : 6);
        }
    }

    // A relative path is written in the current folder, and only there: where
    // that folder was removed meanwhile, the write fails.
    void relativePathIsWrittenInTheCurrentFolder() {
        const QTemporaryDir folder(QDir::home().filePath("current-XXXXXX"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        const bool written = SafeFile::write("notes.csv", "export\n");
        QVERIFY(QDir().mkdir("gone") && QDir::setCurrent("gone") && QDir().rmdir("../gone"));
        QString error;
        const bool writtenInRemoved = SafeFile::write("orphan.csv", "export\n", &error);
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(written);
        QCOMPARE(readAll(folder.filePath("notes.csv")), "export\n");
        QVERIFY(!writtenInRemoved);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists("/orphan.csv"));
    }

    void linkSwappedAfterTheCheckChangesNothing_data() {
        QTest::addColumn<QString>("swapped"); // in the shared folder
        QTest::addColumn<QString>("linkedTo");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the file's name") << "notes.csv"
                                         << "mine/notes.csv"
                                         << "shared/notes.csv";
        QTest::newRow("a folder on the way") << "results"
                                             << "mine"
                                             << "shared/results/notes.csv";
    }

    // Another user swaps a plain file (or folder) and a link to the user's own in
    // a tight loop while the user writes again and again: a write refuses the link
    // or writes the shared file, never the user's own.
    void linkSwappedAfterTheCheckChangesNothing() {
        QFETCH(QString, swapped);
        QFETCH(QString, linkedTo);
        QFETCH(QString, chosen);
        if (!UnprivilegedUser::switches())
            QSKIP("Needs links made by another user than the one running the test");
        const Layout layout(01777, false);
        QVERIFY(layout.made());
        const QString name = layout.path("shared/" + swapped);
        const QString spare = name + ".swap";
        const bool file = swapped.endsWith(".csv");
        if (file)
            QVERIFY(writeFile(name, "shared\n"));
        else
            QVERIFY(QDir().mkpath(name));
        QVERIFY(UnprivilegedUser::give(name));
        QVERIFY(layout.addLink("shared/" + swapped + ".swap > " + linkedTo + " > other"));

        // The other user's swaps. A file is replaced by a new link and a new file in
        // turn, since a write may replace the link itself; a folder, which a write
        // never replaces, is exchanged with the link in one step.
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::atomic<int> failures{0};
        std::thread swapper([&] {
            const QByteArray to = QFile::encodeName(name);
            const QByteArray from = QFile::encodeName(spare);
            const QByteArray linked = QFile::encodeName(layout.path(linkedTo));
            const auto swap = [&] {
                if (!file)
                    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                       RENAME_EXCHANGE) == 0;
                const bool link = swaps.load() % 2 == 0;
                ::unlink(from.constData());
                const int made =
                    link ? ::symlink(linked.constData(), from.constData())
                         : ::open(from.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (made < 0 || (!link && ::close(made) != 0))
                    return false;
                return UnprivilegedUser::give(spare) &&
                       ::rename(from.constData(), to.constData()) == 0;
            };
            while (!stop.load()) {
                if (swap())
                    ++swaps;
                else
                    ++failures;
            }
        });
        // Refused writes are quick: the user goes on until a number of writes were
        // done, within a bound of tries.
        constexpr int writes = 1000;
        constexpr int tries = 100000;
        int done = 0;
        int tried = 0;
        for (; tried < tries && done < writes; ++tried)
            if (SafeFile::write(layout.path(chosen), "export\n"))
                ++done;
        stop = true;
        swapper.join();

        QCOMPARE(failures.load(), 0);
        QVERIFY(swaps.load() > 0);
        qInfo() << done << "of" << tried << "writes done," << swaps.load() << "swaps";
        QCOMPARE(readAll(layout.path("mine/notes.csv")), sc_mine);
        QCOMPARE(entries(layout.path("mine")), QStringList{"notes.csv"});
    }
};

QTEST_GUILESS_MAIN(TstSafeFile)
#include "tst_safefile.moc"
