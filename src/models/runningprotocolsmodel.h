#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>

class NowRunningModel;
class ProtocolsModel;

// The library as the Library list shows it: sorted in the order the user chose, with
// the role "nowRunning" telling whether a connected device runs the program now.
class RunningProtocolsModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    enum SortRoles {
        NoneRole = 0,
        AZProtocolNameRole = 1,
        FavoriteRole = 2,
        RecentRole = 3,
        MostUsedRole = 4,
        NowRunningProtocolRole = 5
    };
    Q_ENUM(SortRoles)

    static constexpr int NowRunningRole = Qt::UserRole + 9; // 265

    RunningProtocolsModel(ProtocolsModel* protocolsModel, NowRunningModel* nowRunningModel,
                          QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setSortRole(int role);
    Q_INVOKABLE int protocolIndex(int protocolId) const;

signals:
    void sortRoleChanged(QString roleName);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private slots:
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);

private:
    void initializeConnections();
    // The programs that rows of the now-running list show and showed before; it
    // records what they show now.
    QSet<int> programIdsOfRunningRows(int first, int last);
    // Tells the views to read "nowRunning" again for the program's row, if listed.
    void refreshNowRunning(int programId);

    QPointer<ProtocolsModel> m_protocolsModel;
    QPointer<NowRunningModel> m_nowRunningModel;
    QHash<int, int> m_deviceProgram;
};
