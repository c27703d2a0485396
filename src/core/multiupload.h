#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An upload of one program to the devices the user marked, while it goes through
// them: the program, the devices it set out to reach and has not reached yet, whether
// the user answered "Yes to All", the device whose run question it waits for, and one
// line for each device it had to leave out, which the user reads in a single warning
// when the upload ends. The devices are held by id, so that the upload reaches or names
// each of them whatever becomes of its mark or its connection meanwhile.
class MultiUpload {
public:
    // A device the upload sets out to reach, with its name when the upload started, for a
    // device that is gone by its turn.
    struct Target {
        int deviceId;
        QString name;
    };

    bool isActive() const { return m_programId != sc_none; }
    int programId() const { return m_programId; }
    bool forAll() const { return m_forAll; }

    // Starts an upload to these devices, or gives a paused one another program and the
    // devices it does not hold yet.
    void start(int programId, const QList<Target>& targets);
    // Only an upload under way takes "Yes to All"; outside one it would force the
    // next upload without a question.
    void setForAll();

    // Whether a device is still to be reached.
    bool hasNext() const { return !m_pending.isEmpty(); }
    // The next device to reach; it leaves the list, so that it is reached once.
    Target takeNext() { return m_pending.takeFirst(); }

    // The upload waits for the answer to the run question about this device.
    void askAbout(int deviceId, const QString& deviceName);
    // Whether a run request for this device answers the upload's question.
    bool isAskedAbout(int deviceId) const;
    QString askedName() const { return m_askedName; }
    // The question was answered: the upload goes on with the next device.
    void answered();

    // A device the upload leaves out, with the reason, in one line.
    void skip(const QString& line) { m_skipped.append(line); }

    // Ends the upload; returns the lines of the devices it left out.
    QStringList finish();

private:
    static constexpr int sc_none = -1;

    int m_programId = sc_none;
    bool m_forAll = false;
    int m_askedDeviceId = sc_none;
    QString m_askedName;
    QList<Target> m_pending;
    QStringList m_skipped;
};
