#include <atomic>
#include <memory>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QThread>
#include <QTranslator>
#include <QtQuickTest>

#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"
#include "core/appfont.h"
#include "core/applocalstorage.h"
#include "core/pcrcore.h"
#include "core/qmlenginesetup.h"
#include "core/translation.h"
#include "harnesscheck.h"
#include "simcyclers.h"
#include "utils/bellcontroller.h"
#include "utils/systemsleepguard.h"

// Lets a view test read the library file as the controller wrote it.
class LibraryFileReader : public QObject {
    Q_OBJECT
public:
    // The library file's "data" array, or an empty list when there is no file yet.
    Q_INVOKABLE QVariantList programs() const {
        QFile file(AppLocalStorage::storageDir().filePath(QStringLiteral("protocols0")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("data"))
            .toArray()
            .toVariantList();
    }
};

// Test-only: point lists made and filled from the view tests, as a device fills
// them from its run. The lists live as long as this object.
class ChartTestLists : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QObject* makeTemp() { return new TempChartDataContainer(this); }
    Q_INVOKABLE QObject* makeDna() { return new DnaChartDataContainer(this); }
    Q_INVOKABLE void add(QObject* list, double x, double y) {
        if (auto* points = qobject_cast<ChartDataContainer*>(list))
            points->append({x, y});
    }
    Q_INVOKABLE void fill(QObject* list, int count, double step) {
        for (int i = 0; i < count; ++i)
            add(list, i * step, 20 + (i % 80));
    }
};

// Test-only: brings up the controller's two emulated generation-3 devices (one
// online, one offline), as the "--emulate" option of the application does.
class TestDevices : public QObject {
    Q_OBJECT
public:
    explicit TestDevices(PcrCore* core)
        : m_core(core) {}
    Q_INVOKABLE void emulate() { QMetaObject::invokeMethod(m_core, "onEmulateDevices"); }

private:
    PcrCore* m_core;
};

// Test-only: bells made while a test runs. Qt loads a bell's sound in its own thread and
// makes its output on the main thread once the sound is ready, as it does for the
// application's bell at start; on a machine without an audio server it warns then.
class TestBells : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QObject* make() { return new BellController(this); }
    // Whether the bell's sound has finished loading, ready or failed.
    Q_INVOKABLE static bool loaded(QObject* bell) {
        const auto* player = bell ? bell->findChild<QSoundEffect*>() : nullptr;
        return player &&
               (player->status() == QSoundEffect::Ready || player->status() == QSoundEffect::Error);
    }
};

// Test-only: puts one of the languages in force ("" for English) as a start does for
// the stored language: stores it, installs its catalogue and gives the views its font
// sizes; the views are retranslated.
class TestLanguage : public QObject {
    Q_OBJECT
public:
    TestLanguage(QQmlEngine* engine, PcrCore* core)
        : m_engine(engine)
        , m_core(core) {}
    ~TestLanguage() override { QCoreApplication::removeTranslator(&m_translator); }
    Q_INVOKABLE bool use(const QString& code) {
        QCoreApplication::removeTranslator(&m_translator);
        const bool loaded = code.isEmpty() || (m_translator.load(QStringLiteral("quorvin_") + code,
                                                                 Translation::sc_catalogueFolder) &&
                                               QCoreApplication::installTranslator(&m_translator));
        const bool stored =
            Translation::saveLanguage(Translation::langIdFromLangMap(language(code)));
        m_core->useStoredLanguage();
        m_engine->retranslate();
        return loaded && stored;
    }

private:
    static Translation::LanguageMap language(const QString& code) {
        static const QHash<QString, Translation::LanguageMap> languages{
            {QStringLiteral("fr"), Translation::FR},
            {QStringLiteral("pl"), Translation::PL},
            {QStringLiteral("ru"), Translation::RU},
            {QStringLiteral("es"), Translation::ES}};
        return languages.value(code, Translation::EN);
    }

    QQmlEngine* m_engine;
    PcrCore* m_core;
    QTranslator m_translator;
};

// Fails the test function under way on a binding loop in a view: Qt cuts such a loop
// at an arbitrary point, so the view settles on values from different rounds. The
// engine tells its warnings before it logs them, whatever the test's own patterns. A
// loop in a row that has skipped fails the run all the same.
class BindingLoopCheck : public QObject {
    Q_OBJECT
public:
    void watch(QQmlEngine* engine) {
        connect(engine, &QQmlEngine::warnings, this, &BindingLoopCheck::check);
    }

private:
    static void check(const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            if (!warning.description().contains(QLatin1String("Binding loop detected")))
                continue;
            const QByteArray file = warning.url().toString().toUtf8();
            HarnessCheck::fail(warning.toString(), file.constData(), warning.line());
        }
    }
};

// Fails a view test on a warning or critical message of ours that its test case does
// not allow, in every function of the file, initTestCase and cleanupTestCase included.
// Each test case gives its allowance once (TestMessages.allow(testCase, patterns), each
// pattern a regular expression a message's start must match), which is in force from
// the moment the case starts running until another case starts. Qt Test's own
// failOnWarning sees neither critical messages nor the functions around the tests.
//
// The check sits in front of Qt Test's message handler, which it puts itself before
// when a case starts (Qt Test installs its handler when the first case starts, and puts
// back the one it found when the last ends). A message from another thread (a
// connection's) fails the test in the main thread, at once or at the latest as its case
// ends. A message in a row that has skipped fails the run all the same.
class MessageCheck : public QObject {
    Q_OBJECT
public:
    MessageCheck() { s_check = this; }
    ~MessageCheck() override {
        if (s_installed.load())
            qInstallMessageHandler(nullptr);
        s_check = nullptr;
    }
    MessageCheck(const MessageCheck&) = delete;
    MessageCheck& operator=(const MessageCheck&) = delete;

    // The messages testCase (a TestCase) brings about and lets pass; anything else of
    // ours fails its functions. Returns true, for a binding that holds the call.
    Q_INVOKABLE bool allow(QObject* testCase, const QStringList& patterns) {
        if (!testCase) {
            qWarning() << "TestMessages.allow: no test case";
            return false;
        }
        m_allowances.insert(testCase, QRegularExpression(QStringLiteral("^(?:%1)").arg(
                                          patterns.join(QLatin1Char('|')))));
        connect(testCase, SIGNAL(runningChanged()), this, SLOT(onRunningChanged()),
                Qt::UniqueConnection);
        return true;
    }

    // Fails the test with the messages from other threads that have not failed it yet.
    // The harness calls it once the cyclers' and connections' threads have ended, while
    // Qt Test still counts failures: past that, a message's queued call would come too
    // late.
    void failPending() {
        QStringList pending;
        {
            const QMutexLocker locker(&m_mutex);
            pending.swap(m_pending);
        }
        for (const QString& failure : std::as_const(pending))
            HarnessCheck::fail(failure, __FILE__, __LINE__);
    }

private slots:
    void onRunningChanged() {
        QObject* testCase = sender();
        if (testCase->property("running").toBool()) {
            // Qt Test's handler is in place from the start of the first case on.
            if (!s_installed.exchange(true)) {
                s_next = qInstallMessageHandler(nullptr);
                qInstallMessageHandler(&MessageCheck::handle);
            }
            const QMutexLocker locker(&m_mutex);
            m_allowed = m_allowances.value(testCase);
            m_active = true;
        }
        failPending();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (s_check && (type == QtWarningMsg || type == QtCriticalMsg))
            s_check->check(type, context, message);
        if (s_next)
            s_next(type, context, message);
    }

    void check(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // A failure's own report writes no message, but nothing here may loop.
        thread_local bool checking = false;
        if (checking)
            return;
        checking = true;
        QString failure;
        {
            const QMutexLocker locker(&m_mutex);
            if (m_active && !m_allowed.match(message).hasMatch()) {
                failure = QStringLiteral("Unexpected %1 of ours: %2")
                              .arg(type == QtCriticalMsg ? QStringLiteral("critical message")
                                                         : QStringLiteral("warning"),
                                   message);
                if (QThread::currentThread() != thread())
                    m_pending.append(failure);
            }
        }
        if (!failure.isEmpty()) {
            if (QThread::currentThread() == thread())
                HarnessCheck::fail(failure, context.file, context.line);
            else
                QMetaObject::invokeMethod(this, &MessageCheck::failPending, Qt::QueuedConnection);
        }
        checking = false;
    }

    static inline MessageCheck* s_check = nullptr;
    static inline std::atomic<bool> s_installed{false};
    static inline QtMessageHandler s_next = nullptr;
    QHash<QObject*, QRegularExpression> m_allowances;
    QMutex m_mutex;
    QRegularExpression m_allowed;
    bool m_active = false;
    QStringList m_pending;
};

// Gives every view test file an engine prepared exactly as the application's, with a
// controller of its own and simulated cyclers that the controller finds through its
// USB poller and Bluetooth LE scanner. CTest runs each file on its own (-input), with
// HOME pointing at a fresh temporary folder.
class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The previous file's engine is gone by now, so its controller can go too, and
        // then its cyclers; the new cyclers' seams are in place before the controller.
        m_core.reset();
        m_cyclers.reset();
        m_cyclers = std::make_unique<SimCyclers>();
        m_core = std::make_unique<PcrCore>(nullptr, SimCyclers::sc_pollInterval);
        // The controller keeps the computer awake by nudging the system pointer now and
        // then. On the offscreen platform that pointer lies apart from the mouse the tests
        // move, so each nudge would drag the tests' mouse off the item it rests on.
        delete m_core->findChild<SystemSleepGuard*>();
        QmlEngineSetup::configure(*engine, *m_core);
        m_loops.watch(engine);
        m_core->start();
        // Test-only: every view file compiled into the application, for the smoke test,
        // and a reader of the library file that the controller writes.
        engine->rootContext()->setContextProperty(QStringLiteral("testViewFiles"), viewFiles());
        engine->rootContext()->setContextProperty(QStringLiteral("testFiles"), &m_files);
        m_lists = std::make_unique<ChartTestLists>();
        m_devices = std::make_unique<TestDevices>(m_core.get());
        m_bells = std::make_unique<TestBells>();
        m_language = std::make_unique<TestLanguage>(engine, m_core.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestLanguage"), m_language.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestCyclers"), m_cyclers.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestDevices"), m_devices.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestBells"), m_bells.get());
        engine->rootContext()->setContextProperty(QStringLiteral("ChartTestLists"), m_lists.get());
        engine->rootContext()->setContextProperty(QStringLiteral("TestMessages"), &m_messages);
    }

    void cleanupTestCase() {
        m_language.reset();
        m_devices.reset();
        m_bells.reset();
        m_core.reset();
        m_cyclers.reset();
        m_lists.reset();
        // The connections' threads have ended with the controller: what they told last
        // fails the run now, while Qt Test still counts.
        m_messages.failPending();
    }

private:
    static QStringList viewFiles() {
        QStringList files{QStringLiteral("qrc:/main")};
        QDirIterator it(QStringLiteral(":/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Singletons are reached through their imports, never created directly.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readLine().startsWith("pragma Singleton"))
                continue;
            files.append(QStringLiteral("qrc") + path);
        }
        files.sort();
        return files;
    }

    MessageCheck m_messages;
    std::unique_ptr<SimCyclers> m_cyclers;
    std::unique_ptr<PcrCore> m_core;
    LibraryFileReader m_files;
    BindingLoopCheck m_loops;
    std::unique_ptr<ChartTestLists> m_lists;
    std::unique_ptr<TestDevices> m_devices;
    std::unique_ptr<TestBells> m_bells;
    std::unique_ptr<TestLanguage> m_language;
};

int main(int argc, char** argv) {
    // Charts and the file dialogs need the widgets application object.
    QApplication app(argc, argv);
    // The views are measured in the application's own font, Lato Regular 10.
    AppFont::install();
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    AppLocalStorage::initialize();
    QmlTestSetup setup;
    return HarnessCheck::exitCode(
        quick_test_main_with_setup(argc, argv, "quorvin_views", QUICK_TEST_SOURCE_DIR, &setup));
}

#include "tst_qml.moc"
