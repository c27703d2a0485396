#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

#include "core/pcrdevice.h"

class DevicesModel;

// The devices that hold a program, one Monitor tab each, in the order of the
// devices model; it also counts the devices whose run is in progress.
class NowRunningModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int countRunning READ countRunning NOTIFY countRunningChanged)

public:
    explicit NowRunningModel(DevicesModel* devicesModel, QObject* parent = nullptr);

    int count() const;
    int countRunning() const;

    // True when a connected device that holds the program is processing it.
    Q_INVOKABLE bool isRunningProtocol(int programId) const;
    bool containsRunningProtocol(int programId) const;
    int countRunningProtocols(int programId) const;
    bool containsProtocol(int programId) const;
    int countProtocols(int programId) const;

signals:
    void countChanged();
    void countRunningChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    PCRDeviceList sourceDevices() const;
    static bool holds(const PCRDevicePtr& device, int programId);
    static bool runs(const PCRDevicePtr& device, int programId);

    QPointer<DevicesModel> m_devicesModel;
};
