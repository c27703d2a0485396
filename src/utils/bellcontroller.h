#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

// The finish bell: one per process. It plays the compiled-in alarm sound once
// when a device's run finishes, unless the user has switched it off; the switch
// holds for every device and is kept in the settings as "bellActiveForAll".
class BellController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool activeForAll READ activeForAll WRITE setActiveForAll NOTIFY activeForAllChanged)

public:
    explicit BellController(QObject* parent = nullptr);
    ~BellController() override;

    // The process-wide bell, created at the first call. A process ending while
    // its sound still loads waits for the load (bounded) as the application
    // object is destroyed.
    static BellController* instance();

    bool activeForAll() const { return m_activeForAll; }
    void setActiveForAll(bool activeForAll);
    // Plays the sound once when the bell is switched on.
    void ring();
    // How many times the bell has played; the sound itself cannot be observed.
    int ringCount() const { return m_ringCount; }
    QString soundPath() const { return m_soundPath; }

signals:
    void activeForAllChanged(bool activeForAll);

private:
    // Lets a load of the sound under way finish; run when the application
    // object is destroyed.
    static void finishLoading();

    const QString m_soundPath;
    bool m_activeForAll = true;
    int m_ringCount = 0;
    QSoundEffect* const m_player; // a child, loading its sound in Qt's own thread
};
