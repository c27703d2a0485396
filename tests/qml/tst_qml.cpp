#include <QQmlEngine>
#include <QtQuickTest>

// Gives the view tests the import paths of the application.
class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qml"));
        engine->addImportPath(QStringLiteral("qrc:/qml/Common"));
        engine->addImportPath(QStringLiteral("qrc:/qml/Desktop"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(quorvin_views, QmlTestSetup)
#include "tst_qml.moc"
