#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/programv4.h"

// The library of three heat block programs that the application tests start with.
namespace ThreePrograms {

inline const QStringList& names() {
    static const QStringList list{"Alpha", "Beta", "Gamma"};
    return list;
}

inline QByteArray library() {
    QJsonArray data;
    int minutes = 5;
    for (const QString& name : names()) {
        const QJsonObject part{{"objectType", "Heat Block"},
                               {"heatedLid", true},
                               {"startTemp", 37.0},
                               {"time", 60 * minutes++}};
        data.append(
            ProgramV4(name, QJsonDocument(QJsonArray{part}).toJson(), false, Program::PT_HEAT_BLOCK)
                .toStorageJson());
    }
    return QJsonDocument(QJsonObject{{"version", "0.0.5"}, {"data", data}}).toJson();
}

// Writes the library file into the data folder; false when it cannot.
inline bool write(const QString& dataFolder) {
    QFile file(dataFolder + "/protocols0");
    return QDir().mkpath(dataFolder) && file.open(QIODevice::WriteOnly) &&
           file.write(library()) > 0;
}

// The program names in the library file of the data folder, in file order.
inline QStringList stored(const QString& dataFolder) {
    QFile file(dataFolder + "/protocols0");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll())["data"].toArray())
        found.append(record["name"].toString());
    return found;
}

} // namespace ThreePrograms
