#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// The stored type of one attribute of a library model.
enum class SchemaAttributeType { uuid, string, float64, date, integer64, boolean, bytes };

// The description of one persisted attribute of a library model: its name
// (also its key and its column), its type, whether it may be absent and the
// value a new object holds before its initialiser runs, if the model names
// one. No attribute carries options (uniqueness, indexes, external storage).
struct SchemaAttribute {
    QString name;
    SchemaAttributeType type = SchemaAttributeType::string;
    bool isOptional = false;
    // A QString for text attributes, a QByteArray for bytes.
    std::optional<QVariant> defaultValue;

    bool operator==(const SchemaAttribute&) const = default;
};

} // namespace velmora
