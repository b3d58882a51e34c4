#pragma once

#include <QString>

#include <optional>

namespace velmora {

struct TranscriptionMode;

// What the readiness and setup texts need to know of the active mode.
struct ActiveModeDescription {
    // The mode is the built-in Smart mode (compared by identifier).
    bool isSmartMode = false;
    QString name;
    // Whether a language model rewrites the transcript.
    bool aiEnabled = false;
    std::optional<QString> promptHints;

    // The description of mode; the Smart mode is recognised by its identifier.
    static ActiveModeDescription from(const TranscriptionMode& mode);

    bool operator==(const ActiveModeDescription&) const = default;
};

} // namespace velmora
