#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// The place a write to a path lands. The path is walked one name at a time from
// the root folder (a relative one from the current folder), as the kernel would
// walk it, ".." included, but every symbolic link met on the way is checked
// first, a folder's as well as the file's own: in a folder that another user
// may write, a link is followed only when the user or root made it, since
// another user could have planted it to have the user's own files replaced. The folder reached is
// held open, so that a write made in it lands in the folder that was checked, whatever is renamed
// there afterwards.
class WriteTarget {
public:
    explicit WriteTarget(const QString& path);
    ~WriteTarget();
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;

    // Whether the folder of the file was reached and may be written in.
    bool reached() const { return m_folder >= 0; }
    // Why the folder was not reached: the link refused, named, or the reason the
    // system gave; empty when it was reached.
    QString error() const { return m_error; }
    bool linkRefused() const { return m_linkRefused; }

    // The open folder the file is written in and the file's name there.
    int folder() const { return m_folder; }
    const QByteArray& name() const { return m_name; }
    // The file written once every link on its way is followed; empty when the
    // folder was not reached.
    QString filePath() const;

private:
    // Goes on from the folder open at the descriptor (negative: not reached, as
    // errno tells).
    void enter(int folder, const QString& path);
    void close();
    void fail(int error);
    // Why a link of the owner, found in the current folder and shown under the
    // name given, must not be followed; empty when it may be.
    QString refusal(uid_t owner, const QString& shown) const;

    int m_folder = -1;
    QString m_folderPath;
    QByteArray m_name;
    QString m_error;
    bool m_linkRefused = false;
};
