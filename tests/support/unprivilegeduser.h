#pragma once

#include <QString>
#include <QStringList>

// Runs child processes as an ordinary user would run them. The tests run as
// root, whom no file permission stops (a rename in a folder that cannot be
// written succeeds); there each child is started through setpriv under the
// user id "nobody". Run as another user, the children run as that user.
// setpriv reaches the program in any folder, since it keeps root's rights until
// it executes it; the program, running as "nobody", reaches nothing in a folder
// only root may enter (a checkout in root's home). A program that starts
// another one (prlimit) is therefore put before setpriv, never after it.
class UnprivilegedUser {
public:
    // Whether the children are started under another user id.
    static bool switches();
    // The program and the arguments that start the program as the user.
    static QString program(const QString& program);
    static QStringList arguments(const QString& program, const QStringList& arguments = {});
    // Gives a file, folder or link (not what is in it or what it points to) to
    // the user; true when the user owns it afterwards or no user id is switched.
    static bool give(const QString& path);
};
