// A Bluetooth LE peripheral for the real-stack tests, run as a process of its own so
// that bluetoothd's calls into its GATT application never wait on the central's
// blocking calls. Usage: realstack_bleperipheral <adapter index> <service> <write>
// <read> (the three UUIDs). It prints one line per event on standard output:
// "ready", "error <text>", "written <hex>", "notifying <0|1>"; and takes one command
// per line on standard input: "notify <hex>", "kick" (advertising off and on),
// "drop" (disconnect every central).

#include <cstdio>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include "gattperipheral.h"

namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        say("error usage: realstack_bleperipheral <adapter> <service> <write> <read>");
        return 2;
    }
    GattPeripheral peripheral(QDBusConnection::systemBus(), args.at(1).toInt(),
                              {args.at(2), args.at(3), args.at(4)});
    QObject::connect(&peripheral, &GattPeripheral::written,
                     [](const QByteArray& value) { say("written " + value.toHex()); });
    QObject::connect(&peripheral, &GattPeripheral::notifyingChanged,
                     [](bool on) { say(on ? "notifying 1" : "notifying 0"); });
    if (!peripheral.start()) {
        say("error " + peripheral.errorText().toUtf8());
        return 1;
    }

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(fileno(stdin), buffer, sizeof buffer);
        if (got <= 0) {
            app.quit(); // the test has gone
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("notify ")) {
                peripheral.notify(QByteArray::fromHex(line.mid(7)));
            } else if (line == "kick") {
                if (!peripheral.kickAdvertising()) {
                    say("error cannot switch advertising");
                }
            } else if (line == "drop") {
                peripheral.dropLinks();
                say("dropped");
            }
        }
    });
    say("ready");
    return app.exec();
}
