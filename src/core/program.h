#pragma once

#include <atomic>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class PropertyModel;
class Program;

using ProgramPtr = QSharedPointer<Program>;
using ProgramList = QList<ProgramPtr>;

// Base of every user program of any device generation. It owns what the
// generations share: the run-time id, the type, the favourite flag and use data,
// the details rows, the library storage record, the rules by which two programs
// are the same, and the numbering of copy names. Steps, parts and device
// messages sit behind the abstract interface that each generation implements.
class Program : public QObject {
    Q_OBJECT
    Q_PROPERTY(int programId READ programId CONSTANT)

public:
    // A fixed underlying type: values read from files may lie outside the list.
    enum ProgramType : int {
        PT_INVALID = 0,
        PT_PCR = 1,
        PT_HEAT_BLOCK = 2,
        PT_LINEAR_RAMP = 3,
        PT_FLEX = 4,
        PT_TOUCHDOWN = 5
    };
    Q_ENUM(ProgramType)

    enum ProtocolRoleNames {
        ProtocolArrayRole = 0,
        NameRole = 1,
        TypeRole = 2,
        FirmwareRole = 3,
        IsFavoriteRole = 4,
        LastUsedRole = 5,
        UsedCountRole = 6,
        FinalCoolingRole = 7
    };
    Q_ENUM(ProtocolRoleNames)

    // Keys of the storage record by role.
    static const QMap<int, QByteArray> roleNames;

    // A program with a newly allocated id.
    explicit Program(ProgramType type, QObject* parent = nullptr);
    // A program with the given id; a negative id allocates a new one.
    Program(ProgramType type, int id, QObject* parent = nullptr);
    ~Program() override;

    int programId() const { return m_programId; }
    ProgramType programType() const { return m_programType; }
    bool isValid() const { return m_programType != PT_INVALID; }
    void markAsInvalid() { m_programType = PT_INVALID; }

    bool isFavorite() const { return m_isFavorite; }
    void setIsFavorite(bool favorite) { m_isFavorite = favorite; }
    // Until it is set, the moment the program was made.
    QDateTime lastUsed() const;
    void setLastUsed(const QDateTime& lastUsed);
    int usedCount() const { return m_usedCount; }
    void setUsedCount(int count);
    // One more use: count + 1 and last use now, announced once.
    void incParameters();

    // The details rows, built when they are first asked for: most programs of a
    // library are never shown in detail.
    PropertyModel* propertyModel() const;
    // Rebuilds the details rows from the program's steps JSON.
    void createPropertyModel(const QJsonArray& steps);

    // The library record of the program.
    QJsonObject toStorageJson() const;

    // Allocates the next run-time id of the process.
    static int getNextId();
    // The name of the next copy: "Name" gives "Name (2)", "Name (2)" gives "Name (3)".
    static QString incrementName(const QString& name);
    // The name without a trailing " (n)".
    static QString baseName(const QString& name);
    // Whether two names are copies of one base name.
    static bool baseNamesDuplicates(const QString& first, const QString& second);
    // A program name as every path stores it: cut to the longest name the
    // devices take, at a character boundary, and trimmed.
    static QString limitedName(const QString& name);
    // The parts of an editor steps JSON text; text that is no array holds none.
    static QJsonArray stepsOf(const QByteArray& stepsJson);

    virtual bool isSupportedByV1Device() const = 0;
    virtual bool isEqual(const ProgramPtr& other, bool exactName) const;
    virtual bool areStepsEqual(const ProgramPtr& other) const;
    virtual bool fillFromPCRProtocol() = 0;
    virtual QJsonDocument toJson() const = 0;
    virtual QVariant toVariantJson() const = 0;
    // Rebuilds the program from the editor steps JSON. Steps that hold values the
    // program refuses leave it as it was and give false.
    virtual bool editProgram(const QString& name, const QByteArray& stepsJson,
                             bool finalCooling) = 0;
    virtual ProgramPtr makeCopy(const QString& name) const = 0;
    virtual ProgramPtr makeClone(bool newId) const = 0;
    virtual ProgramPtr makeCloneV1(bool newId) const = 0;
    virtual ProgramPtr makeCloneV3(bool newId) const = 0;
    virtual ProgramPtr makeCloneV4(bool newId) const = 0;
    virtual void adjustValuesToSupported() = 0;
    virtual float initTemp() const = 0;
    virtual float initLidTemp() const = 0;
    virtual bool finalCooling() const = 0;
    virtual QString minimumFirmwareVer() const = 0;
    virtual QString programName() const = 0;
    virtual void setProgramName(const QString& name) = 0;
    virtual int cycleTotalNumber() const = 0;
    virtual int cycleNumberByStep(int part) const = 0;
    virtual int cycleSumToStep(int part) const = 0;
    virtual int stepsSize() const = 0;
    virtual float lidTemp() const = 0;
    virtual int getStepTime(int step) const = 0;
    virtual float getStepTarget(int step) const = 0;
    virtual int getStepType(int step) const = 0;
    virtual bool isCycleStepType(int step) const = 0;
    virtual QString getStepName(int step) const = 0;
    virtual ProgramType getStepProtocolType(int step) const = 0;

signals:
    void usageDataChanged();

protected:
    // The steps changed: rows already built are rebuilt; others wait until asked for.
    void refreshPropertyModel();
    // Rows of one part; a flex part leaves out what belongs to the whole program.
    void createPropertyModel(const QJsonObject& part, ProgramType type, bool flexPart);

    ProgramType m_programType = PT_INVALID;

private:
    static void registerMetaTypes();
    void makePropertyModel();

    static std::atomic<int> m_idIncrement;

    bool m_isFavorite = false;
    int m_programId = -1;
    int m_usedCount = 0;
    // The local time of the making is worked out only when asked for: it costs a
    // look at the time zone, and a program read from the library is given its own
    // time at once.
    qint64 m_madeAt = 0; // milliseconds since the epoch
    bool m_lastUsedSet = false;
    QDateTime m_lastUsed;
    PropertyModel* m_propertyModel = nullptr;
};
