#pragma once

#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The identity of an application that text is meant for.
struct TextInsertionTargetSnapshot {
    std::optional<qint32> processIdentifier;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> applicationName;

    // The application of a context capture, without its window title; an
    // absent context gives a snapshot with nothing in it.
    static TextInsertionTargetSnapshot
    fromFrontmostApp(const std::optional<FrontmostAppContext>& frontmostApp);

    // The name, else the identifier (even an empty one), else
    // "the current app".
    QString displayName() const;
    // Something identifies the application: a process, a non-blank
    // identifier or a name.
    bool hasApplicationIdentity() const;
    // Nothing at all names the application, not even a blank name: the
    // desktop could not say which application has the focus (a Wayland
    // desktop that tells ordinary clients nothing). Unknown, which is not
    // another application.
    bool isUnnamed() const;
    // Same process when both have one; otherwise the same non-blank
    // identifier, else the same non-blank name (both trimmed).
    bool isSameApplication(const std::optional<TextInsertionTargetSnapshot>& other) const;
    // Both identifiers present, non-blank and equal once trimmed.
    bool matches(const std::optional<QString>& otherBundleIdentifier) const;

    bool operator==(const TextInsertionTargetSnapshot&) const = default;
};

} // namespace velmora
