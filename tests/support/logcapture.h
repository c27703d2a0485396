#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records every Qt message (type, category, text) while it lives, and passes
// each one on to the handler that was installed before it.
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const;
    // True when a message of this type (any type when type is omitted) contains text.
    bool contains(const QString& text) const;
    bool contains(QtMsgType type, const QString& text) const;
    int count(const QString& text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
};
