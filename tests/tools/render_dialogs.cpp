#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>

#include "core/appfont.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"

// Shows the main window with the engine set-up of the application and raises the
// views that the application cannot be driven to without two devices online, saving
// a picture of the window after each; then the Library page, empty and with fifty
// programs, and each program editor. The library file of the data folder is loaded
// only after the empty page's picture.
// render_dialogs <output folder> <editor stand-in .qml>
namespace {
QQuickWindow* g_window = nullptr;
QString g_folder;

void save(const QString& name) {
    // Lets the row height animations of the editors finish.
    QEventLoop settle;
    QTimer::singleShot(600, &settle, &QEventLoop::quit);
    settle.exec();
    const QString file = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    if (!g_window->grabWindow().save(file))
        qCritical() << "render_dialogs: cannot write" << file;
}

void callRoot(const char* function, const QVariant& a, const QVariant& b = {}) {
    QMetaObject::invokeMethod(g_window, function, Q_ARG(QVariant, a), Q_ARG(QVariant, b));
}

void closeDialog() {
    QVariant id = g_window->property("dialogId");
    QMetaObject::invokeMethod(g_window, "closeDialog", Q_ARG(QVariant, id));
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        qCritical("usage: render_dialogs <output folder> <editor stand-in .qml>");
        return 2;
    }
    g_folder = args.at(1);
    AppFont::install();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    AppLocalStorage::initialize();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    PcrCore core;
    QmlEngineSetup::configure(*engine, core);
    engine->load(QUrl(QStringLiteral("qrc:/main")));
    if (engine->rootObjects().isEmpty())
        return 3;
    g_window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    g_window->setVisibility(QWindow::Windowed);
    g_window->resize(1280, 768);

    // The application itself shows the controller's information, warning and plain
    // question, and the waiting dialog (scripts/render-views.sh). The question of an
    // upload to several devices needs two devices online, which the emulated set
    // never has, so it is raised here.
    const QString name = QStringLiteral("<b>Cycler-7</b>");
    emit core.showRunningProtocolDialog(
        QStringLiteral("Protocol is running"),
        QStringLiteral("The %1 device runs \"PCR 1\". Stop it and start \"PCR 2\"?").arg(name), 1,
        2, true);
    save(QStringLiteral("08-question-dialog-yes-to-all"));
    // A notice waits until the question is answered.
    closeDialog();
    callRoot("showLanguageInfoDialog", QStringLiteral("Language"),
             QStringLiteral("Language will be changed to <b>French</b> with next application "
                            "restart"));
    save(QStringLiteral("10-language-notice"));
    callRoot("showDialog", QUrl::fromLocalFile(args.at(2)).toString(), QVariantMap{});
    QObject* editor = g_window->property("dialogItem").value<QObject*>();
    editor->setProperty("closeConfirm", true);
    QMetaObject::invokeMethod(editor, "requestClose");
    save(QStringLiteral("11-close-confirmation"));
    QMetaObject::invokeMethod(editor->property("confirmWindow").value<QObject*>(), "hide");
    emit core.showWarningDialog(QStringLiteral("Warning"),
                                QStringLiteral("Device unavailable: %1").arg(name));
    save(QStringLiteral("12-notice-over-editor"));
    closeDialog();
    QMetaObject::invokeMethod(g_window->property("noticeWindow").value<QObject*>(), "hide");
    save(QStringLiteral("13-library-empty"));

    // Now the library that the script put into the data folder: fifty programs.
    core.start();
    QObject* library =
        engine->rootContext()->contextProperty(QStringLiteral("ProtocolsModel")).value<QObject*>();
    QEventLoop loading;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loading, [&] {
        if (library->property("count").toInt() >= 50)
            loading.quit();
    });
    poll.start(50);
    QTimer::singleShot(20000, &loading, &QEventLoop::quit);
    loading.exec();
    QObject* page =
        g_window->property("pageLoader").value<QObject*>()->property("item").value<QObject*>();
    page->property("list").value<QObject*>()->setProperty("currentIndex", 2);
    save(QStringLiteral("14-library-50-programs"));

    const QStringList editors{QStringLiteral("PcrDialog"), QStringLiteral("HeatBlockDialog"),
                              QStringLiteral("LinearRampDialog"), QStringLiteral("FlexDialog")};
    int number = 15;
    for (const QString& editorName : editors) {
        callRoot("showDialog", editorName + QStringLiteral(".qml"), QVariantMap{});
        QObject* shown = g_window->property("dialogItem").value<QObject*>();
        if (editorName == QStringLiteral("FlexDialog")) {
            for (const char* kind : {"PCR", "Touchdown", "HeatBlock", "LinearRamp"})
                QMetaObject::invokeMethod(shown, "addPart",
                                          Q_ARG(QVariant, QString::fromLatin1(kind)));
            QMetaObject::invokeMethod(shown->property("stepList").value<QObject*>(), "scrollTo",
                                      Q_ARG(QVariant, 0));
        }
        save(QStringLiteral("%1-editor-%2").arg(number++).arg(editorName));
        closeDialog();
    }
    engine.reset();
    return 0;
}
