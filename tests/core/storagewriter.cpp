// Child process for the file-size limit tests: writes one kind of file through
// the application's own code and tells on its exit code whether that code
// reported success (0) or failure (1). The test sets the limit on this process.
#include <QCoreApplication>
#include <QUrl>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrdevice.h"
#include "core/programv1.h"

namespace {
// Generation-1 heat blocks, so that the exchange pair has both of its files.
ProgramList programs(int count) {
    ProgramList list;
    for (int i = 0; i < count; ++i) {
        const QByteArray steps = QStringLiteral(R"([{"objectType":"Heat Block","startTemp":%1,)"
                                                R"("time":300,"heatedLid":true}])")
                                     .arg(30 + i)
                                     .toUtf8();
        list.append(ProgramPtr(
            new ProgramV1(QStringLiteral("Block %1").arg(i), steps, Program::PT_HEAT_BLOCK)));
    }
    return list;
}

QString write(AppLocalStorage& storage, const QString& kind, const QString& target, int count) {
    if (kind == QLatin1String("library")) {
        storage.loadData();
        return storage.saveProtocols(programs(count));
    }
    if (kind == QLatin1String("exchange"))
        return storage.exportProtocols(programs(count), QUrl::fromLocalFile(target));
    if (kind == QLatin1String("csv")) {
        auto device = PCRDevicePtr::create(PCRConst::USB_CTP_V4);
        for (int i = 0; i < count; ++i)
            device->getTempChartData()->append({double(i), 25.0 + i % 70});
        return storage.exportRunData(device, QUrl::fromLocalFile(target));
    }
    if (kind == QLatin1String("settings")) {
        for (int i = 0; i < count; ++i)
            if (!AppSettings::setValue(QStringLiteral("key%1").arg(i), i))
                return QStringLiteral("settings not written");
        return {};
    }
    return QStringLiteral("unknown kind");
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    AppLocalStorage::initialize();
    AppLocalStorage storage;
    const QString error = write(storage, args.value(1), args.value(2), args.value(3).toInt());
    if (error.isEmpty())
        return 0;
    qWarning().noquote() << error;
    return 1;
}
