#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The resource folder of the core library, "Velmora_VelmoraCore.bundle",
// installed beside the program. It is looked for, in this order:
//   1. <program folder>/../share/dantrel/ (an installed program, e.g.
//      /usr/bin/dantrel finds /usr/share/dantrel/Velmora_VelmoraCore.bundle);
//   2. <program folder>/ (a program run from its build folder).
// Resources sit directly in the folder, named "<name>.<extension>".
class CoreResourceBundle {
public:
    static constexpr QLatin1StringView bundleName{"Velmora_VelmoraCore.bundle"};
    static constexpr QLatin1StringView notFoundMessage{
        "unable to find bundle named Velmora_VelmoraCore"};

    // The core library's bundle, looked up once per process on first use
    // (safely against concurrent first use); none, with notFoundMessage
    // logged once, when no candidate folder holds it.
    static const std::optional<CoreResourceBundle>& module();

    // The folders module() searches, in order.
    static QStringList defaultCandidateDirectories();
    // The first candidate folder that holds a readable bundle folder.
    static std::optional<CoreResourceBundle> locate(const QStringList& candidateDirectories);

    // Absolute path of the bundle folder.
    const QString& path() const { return path_; }
    // The path of "<name>.<extension>" in the bundle, when that file exists.
    std::optional<QString> pathForResource(const QString& name, const QString& extension) const;

    bool operator==(const CoreResourceBundle&) const = default;

private:
    explicit CoreResourceBundle(QString path) : path_(std::move(path)) {}

    QString path_;
};

} // namespace velmora
