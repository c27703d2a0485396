#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Behaviours of a simulated cycler (generation 3 or 4) that the connection tests of both
// transports ask for.
namespace CyclerBehaviours {
// Makes the cycler, once asked request, send two payloads of its own in turn for ever,
// each announced anew and one chunk of it sent at a time.
template <typename Device>
void interleaveForEver(Device& device, const QString& request) {
    device.peer().setInterleaving(true);
    QObject::connect(&device, &Device::messageReceived, &device,
                     [&device, request](const QString& name) {
                         if (name == request) {
                             device.sendRawPayload(QByteArray(200, '\x42'));
                             device.sendRawPayload(QByteArray(200, '\x43'));
                         }
                     });
}
} // namespace CyclerBehaviours
