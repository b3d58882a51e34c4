#pragma once

#include <QString>

namespace velmora {

// A model the local server can download, suggested to the user. Identified by
// name, the server's model tag as it stands ("llama3.2:1b").
struct OllamaPopularModel {
    QString name;
    QString description;
    // "3B", "3.8B", ...
    QString parameterSize;

    const QString& id() const { return name; }

    bool operator==(const OllamaPopularModel&) const = default;
};

} // namespace velmora
