#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Writes and sets aside the files that hold the user's data, so that an
// interrupted or failed write never leaves a file half written and a file that
// cannot be used is never lost.
class SafeFile {
public:
    // Writes the whole content through a temporary file in the same folder
    // that replaces the target only when everything was written. On failure
    // the target keeps its old content, the error text is given and false is
    // returned.
    // The links on the way are followed as far as refusedLink() allows, and the
    // file written is the one that check reached (writtenPath()): a link put in
    // the file's place afterwards is replaced, never followed.
    static bool write(const QString& path, const QByteArray& content, QString* errorText = nullptr);

    // Why a write to the path must not follow a symbolic link on its way, naming
    // the link; empty when every link on the way, a folder's as well as the
    // file's own, may be followed. In a folder that another user may write, a
    // link is followed only when the user or root made it: another user could
    // have planted it to have the user's own file replaced.
    static QString refusedLink(const QString& path);

    // The file a write to the path replaces or makes, once every link on the
    // way is followed; empty when the write would be refused or the folder
    // cannot be reached.
    static QString writtenPath(const QString& path);

    // Opens a regular file for reading without ever waiting: a FIFO, a device
    // or a folder at the path is refused at once (opening a FIFO to read would
    // wait for a writer). On failure the error text is given and false returned.
    static bool openForReading(QFile& file, const QString& path, QString* errorText = nullptr);

    // Copies a file whole to another path (replacing it), through write().
    static bool copy(const QString& from, const QString& to, QString* errorText = nullptr);

    // Renames a file (or folder) aside to "<name>.bad-yyyyMMdd-HHmmss" and logs
    // it. Returns the new path, or an empty text when nothing could be moved.
    static QString moveAside(const QString& path);
    // The name moveAside() would give the file now: one no file has yet.
    static QString asideName(const QString& path);

    // Makes every following write fail after this many bytes, as a full disk or
    // a crash in the middle of a write would; a negative value turns it off.
    // Only the fault-injection tests use it.
    static void setWriteLimitForTesting(qint64 bytes);

private:
    static qint64 s_writeLimit;
};
