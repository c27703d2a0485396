#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

// Saves a picture of the whole screen of the display it runs on: screengrab <file.png>
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        qCritical("usage: screengrab <file.png>");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(args.at(1))) {
        qCritical("screengrab: could not grab the screen");
        return 1;
    }
    return 0;
}
