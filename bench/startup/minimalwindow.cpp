// The yardstick of the start-up benchmark: the least a Qt Quick application of the same
// kind does to show a window. The same application object, the Qt Quick modules that
// the application's root view imports and a window of the same size; it reports on
// standard error when the window is loaded and runs until it is ended.
#include <cstdio>

#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "import QtQuick.Window\n"
                                      "ApplicationWindow { width: 1280; height: 800; "
                                      "visible: true; title: \"Minimal\" }\n"));
    if (engine.rootObjects().isEmpty())
        return 3;
    std::fputs("Main window loaded\n", stderr);
    std::fflush(stderr);
    return QApplication::exec();
}
