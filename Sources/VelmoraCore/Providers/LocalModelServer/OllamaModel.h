#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

// A model installed on the local model server, as the server lists it.
// Identified by its name.
struct OllamaModel {
    // The model's tag as the server names it ("llama3.2:latest").
    QString name;
    // Size on disk in bytes.
    qint64 size = 0;
    // The server's modification time, kept as its text.
    QString modifiedAt;
    QString digest;

    const QString& id() const { return name; }

    // The size in 1024-based units: "%.1f GB" from one gigabyte up, else
    // "%.0f MB" ("500 MB", "1.0 GB").
    QString sizeDescription() const;

    // {"name", "size", "modified_at", "digest"}.
    QJsonObject toJson() const;
    // Reads the listing's form of a model; all four members are required.
    // Throws JsonReadError naming the member under path (a prefix such as
    // "models[1]").
    static OllamaModel fromJson(const QJsonValue& value, const QString& path = {});

    bool operator==(const OllamaModel&) const = default;
};

} // namespace velmora
