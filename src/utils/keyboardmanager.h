#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

// Reports the height of an on-screen keyboard to a target object, which
// receives it through its method "virtualKeyboardHeightChanged".
class KeyboardManager : public QObject {
    Q_OBJECT
public:
    explicit KeyboardManager(QObject* target, QObject* parent = nullptr);

    void setKeyboardHeight(const int& height);

    // The keyboard's height for a keyboard rectangle on a screen of the given
    // height: the rectangle's height while the keyboard shows, else 0.
    static int keyboardHeight(const QRectF& keyboardRect, qreal screenHeight);

private slots:
    void onKeyboardRectChanged();

private:
    QPointer<QObject> m_target;
};
