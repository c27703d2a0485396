/*
 * Hands the target the on-screen keyboard's height, or 0 while none shows, each time the input
 * method's keyboard rectangle changes, measured against the primary screen.
 */
#include "keyboardmanager.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QVariant>

KeyboardManager::KeyboardManager(QObject* target, QObject* parent)
    : QObject(parent)
    , m_target(target) {
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &KeyboardManager::onKeyboardRectChanged);
}

void KeyboardManager::setKeyboardHeight(const int& height) {
    if (!m_target)
        return;
    QMetaObject::invokeMethod(m_target, "virtualKeyboardHeightChanged", Qt::AutoConnection,
                              Q_ARG(QVariant, QVariant(height)));
}

int KeyboardManager::keyboardHeight(const QRectF& keyboardRect, qreal screenHeight) {
    if (keyboardRect == QRectF(0, 0, 0, 0))
        return 0;
    // Shown while more than half the rectangle lies above the screen's bottom: on an 800-high
    // screen a 300-high rectangle at y 500 gives 300 > 150, height 300; at y 750, 50 > 150 fails,
    // giving 0.
    const bool shown = screenHeight - keyboardRect.y() > keyboardRect.height() / 2;
    return shown ? static_cast<int>(keyboardRect.height()) : 0;
}

void KeyboardManager::onKeyboardRectChanged() {
    if (!m_target)
        return;
    // Without a screen nothing can show a keyboard.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal screenHeight = screen ? screen->geometry().height() : 0;
    const QRectF rect = QGuiApplication::inputMethod()->keyboardRectangle();
    setKeyboardHeight(screenHeight > 0 ? keyboardHeight(rect, screenHeight) : 0);
}
