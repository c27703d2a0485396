/*
 * Registers every font file under the compiled-in font resource folder, then makes Lato Regular 10
 * the application's default font.
 */
#include "core/appfont.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

void AppFont::install() {
    QDirIterator it(QStringLiteral(":/resources/font"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Any suffix that contains "ttf" passes; other files are logged and skipped.
        if (!QFileInfo(path).suffix().contains(QLatin1String("ttf"))) {
            qWarning() << "Error, font doesn't exist at:" << path;
            continue;
        }
        if (QFontDatabase::addApplicationFont(path) == -1)
            qWarning() << "The font cannot be loaded:" << path;
    }
    // Asked for only after every file has been registered, so that the loaded faces can be found.
    const QFont font = QFontDatabase::font(QStringLiteral("Lato"), QStringLiteral("Regular"), 10);
    qInfo() << "Loaded new default font:" << font.toString();
    QGuiApplication::setFont(font);
}
