#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// A virtual X display in the test guest (Xvfb) and a user's hands on it (xdotool): the
// application runs on it as on a desktop, and the test clicks in its window. Every
// wait is bounded and keeps the caller's event loop running, so that devices made in
// the same thread go on answering. The display ends with the object.
class GuestDisplay {
public:
    GuestDisplay() = default;
    ~GuestDisplay();
    GuestDisplay(const GuestDisplay&) = delete;
    GuestDisplay& operator=(const GuestDisplay&) = delete;

    // Starts Xvfb on a free display number with one screen of that size and waits
    // until it takes clients; false, with the reason in errorText(), otherwise.
    bool start(const QSize& screen, int timeout);
    // The DISPLAY value of the started display, such as ":0".
    QString name() const { return m_name; }
    QString errorText() const { return m_error; }

    // The geometry, in screen coordinates, of the first shown window whose title is
    // exactly title, once there is one; an empty rectangle after timeout.
    QRect findWindow(const QString& title, int timeout);
    // Moves the pointer to a point of the screen and clicks the left button there.
    bool click(const QPoint& point, int timeout);
    // Saves a picture of the whole screen with the screengrab tool beside the test.
    bool grab(const QString& file, int timeout);

private:
    // Runs a program with DISPLAY set to this display; true when it exits with 0 within
    // timeout, with its standard output in output when given; errorText() otherwise.
    bool run(const QString& program, const QStringList& arguments, int timeout,
             QByteArray* output = nullptr);

    QProcess m_server;
    QString m_name;
    QString m_error;
};
