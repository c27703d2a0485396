#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVariant>

#include "core/program.h"

// The program library while the application runs: every user program in the
// order of adding. Programs enter and leave the library only here; names are
// made unique and equal programs are recognised here. The controller writes
// the library file after each of its commands.
class ProtocolsModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum ProgramRoles {
        ProgramIdRole = Qt::UserRole + 1,
        ProgramTypeRole,
        ProtocolNameRole,
        IsFavoriteRole,
        QuorvinFirmwareRole,
        LastUsedRole,
        UsedCountRole,
        SupportedByV1DeviceRole
    };
    Q_ENUM(ProgramRoles)

    explicit ProtocolsModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_programs.size()); }

    Q_INVOKABLE void deleteProtocol(const int& protocolId);
    // False, with the program left as it was, when the steps hold values it refuses.
    Q_INVOKABLE bool editProtocol(const int& protocolId, const QString& newName,
                                  const QByteArray& protocolSteps, bool finalCooling);
    Q_INVOKABLE void upgradeProtocol(int programId, ProgramPtr newProgram);
    Q_INVOKABLE int copyProtocol(const int& protocolId);
    Q_INVOKABLE int protocolType(const int& programId) const;
    Q_INVOKABLE QString getProgramNameById(int programId) const;
    Q_INVOKABLE QVariant getProgramById(int programId) const;
    Q_INVOKABLE ProgramPtr getProgramObjectById(int programId) const;
    Q_INVOKABLE ProgramPtr getProgramObjectByName(const QString& name) const;
    Q_INVOKABLE ProgramPtr getProgramObjectByRow(int row) const;
    Q_INVOKABLE int getRowByProgramId(int programId) const;
    Q_INVOKABLE QString getFixedProtocolName(const QString& protocolName) const;
    Q_INVOKABLE QString getUniqueProtocolName(const QString& protocolName,
                                              int excludeId = -1) const;
    Q_INVOKABLE bool getFinalCoolingById(int programId) const;

    int addProtocol(ProgramPtr program, bool exactName);
    int checkDuplicate(const ProgramPtr& program, bool exactName) const;
    int addNewProtocol(ProgramPtr program);
    QList<ProgramPtr> getProtocols() const { return m_programs; }
    // A program parsed from a device's program message; not added to the library.
    static ProgramPtr getProgramPtr(const QByteArray& bytes, int protocolVersion);

public slots:
    // Builds a program from one stored library record and adds it; -1 when the
    // record gives no valid program or an equal one is listed already. The
    // storage thread's records arrive here by a queued signal.
    int addProtocolFromJson(const QJsonObject& record);

signals:
    void countChanged(int count);
    void sortRoleChanged(QString roleName);
    // A listed program's favourite flag or use data changed; these changes come
    // from no controller command, so they ask for the library to be written.
    void storedDataChanged();
    // A stored or imported record gave no valid program and was left out.
    void recordRefused(QString name);

private slots:
    void onUsageDataChanged();

private:
    int rowOf(int programId) const;
    int rowOf(const Program* program) const;
    // Updates the name index for a program that is (still) listed or not.
    void reindex(Program* program, bool listed);
    // Listed programs bearing this name, in list order.
    QList<Program*> programsNamed(const QString& name) const;

    QList<ProgramPtr> m_programs;
    // Listed programs by the name they had when indexed, so that name look-ups
    // do not walk the whole library; every hit is checked against the
    // program's current name.
    QMultiHash<QString, Program*> m_byName;
    QHash<Program*, QString> m_indexedNames;
    QHash<int, QByteArray> m_roleNames;
};
