/*
 * Checks how KeyboardManager derives a keyboard height from the keyboard rectangle and screen
 * height. It also checks that a height set on the manager reaches the target's
 * virtualKeyboardHeightChanged slot, and that nothing crashes once the target is destroyed.
 */
#include <QTest>

#include "utils/keyboardmanager.h"

// A view that takes the keyboard height report.
class HeightTarget : public QObject {
    Q_OBJECT
public:
    QVariantList heights;
public slots:
    void virtualKeyboardHeightChanged(const QVariant& height) { heights.append(height); }
};

class TstKeyboardManager : public QObject {
    Q_OBJECT
private slots:
    // With screen height 1000, a top 200 above the bottom gives the height 300, and 150 or 100
    // above gives 0. The height is truncated, so 299.9 gives 299.
    void keyboardHeight_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty rectangle") << QRectF(0, 0, 0, 0) << 0;
        QTest::newRow("top 100 above the bottom") << QRectF(0, 900, 500, 300) << 0;
        QTest::newRow("top 150 above the bottom") << QRectF(0, 850, 500, 300) << 0;
        QTest::newRow("top 200 above the bottom") << QRectF(0, 800, 500, 300) << 300;
        QTest::newRow("fraction cut") << QRectF(0, 700, 500, 299.9) << 299;
    }

    void keyboardHeight() {
        QFETCH(QRectF, rect);
        QFETCH(int, expected);
        QCOMPARE(KeyboardManager::keyboardHeight(rect, 1000), expected);
    }

    void heightReachesTarget() {
        HeightTarget target;
        KeyboardManager manager(&target);
        manager.setKeyboardHeight(300);
        QCOMPARE(target.heights, QVariantList{QVariant(300)});
    }

    // Passes as long as neither the height update nor the slot invoked by name crashes after the
    // target is gone.
    void destroyedTargetIsSkipped() {
        auto target = std::make_unique<HeightTarget>();
        KeyboardManager manager(target.get());
        target.reset();
        manager.setKeyboardHeight(300);
        QMetaObject::invokeMethod(&manager, "onKeyboardRectChanged");
    }
};

QTEST_MAIN(TstKeyboardManager)
#include "tst_keyboardmanager.moc"
