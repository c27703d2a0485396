/*
 * Decides from the effective user id alone whether child processes are wrapped in setpriv. The
 * program and arguments methods together build that wrapped command line, and give hands a path to
 * the same ids.
 */
#include "unprivilegeduser.h"

#include <unistd.h>

#include <QFile>

namespace {
// The user and group "nobody" of Debian.
constexpr uid_t sc_userId = 65534;
constexpr gid_t sc_groupId = 65534;
} // namespace

bool UnprivilegedUser::switches() {
    return ::geteuid() == 0;
}

QString UnprivilegedUser::program(const QString& program) {
    return switches() ? QStringLiteral("setpriv") : program;
}

QStringList UnprivilegedUser::arguments(const QString& program, const QStringList& arguments) {
    if (!switches())
        return arguments;
    // --clear-groups drops root's supplementary groups, and "--" ends setpriv's own options, so
    // arguments of the program that begin with "-" reach the program unchanged.
    return QStringList{QStringLiteral("--reuid=%1").arg(sc_userId),
                       QStringLiteral("--regid=%1").arg(sc_groupId),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
           arguments;
}

bool UnprivilegedUser::give(const QString& path) {
    return !switches() || ::lchown(QFile::encodeName(path).constData(), sc_userId, sc_groupId) == 0;
}
