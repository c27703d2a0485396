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
    // A path that is a symbolic link is followed, as far as refusedLink() allows.
    static bool write(const QString& path, const QByteArray& content, QString* errorText = nullptr);

    // Why a write to the path must not follow the symbolic link there, naming the
    // link; empty when the path is no link or every link on its way may be
    // followed. A link in a folder that every user can write is followed only
    // when the user or the folder's owner made it, as the kernel's protected
    // symbolic links rule has it for its own lookups: another user could have
    // planted it to have the user's own file replaced.
    static QString refusedLink(const QString& path);

    // Opens a regular file for reading without ever waiting: a FIFO, a device
    // or a folder at the path is refused at once (opening a FIFO to read would
    // wait for a writer). On failure the error text is given and false returned.
    static bool openForReading(QFile& file, const QString& path, QString* errorText = nullptr);

    // Copies a file whole to another path (replacing it), through write().
    static bool copy(const QString& from, const QString& to, QString* errorText = nullptr);

    // Renames a file (or folder) aside to "<name>.bad-yyyyMMdd-HHmmss" and logs
    // it. Returns the new path, or an empty text when nothing could be moved.
    static QString moveAside(const QString& path);

    // Makes every following write fail after this many bytes, as a full disk or
    // a crash in the middle of a write would; a negative value turns it off.
    // Only the fault-injection tests use it.
    static void setWriteLimitForTesting(qint64 bytes);

private:
    static qint64 s_writeLimit;
};
