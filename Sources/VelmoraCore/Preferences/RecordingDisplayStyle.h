#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The layout of the floating recording display. Stored by its raw value under
// "recordingDisplayStyle".
enum class RecordingDisplayStyle {
    panel,
    notch,
};

inline constexpr std::array allRecordingDisplayStyles{
    RecordingDisplayStyle::panel,
    RecordingDisplayStyle::notch,
};

QString toRawValue(RecordingDisplayStyle style);
std::optional<RecordingDisplayStyle> recordingDisplayStyleFromRawValue(const QString& rawValue);

// The stable identifier of a style in lists; equal to its raw value.
QString id(RecordingDisplayStyle style);
QString title(RecordingDisplayStyle style);
QString subtitle(RecordingDisplayStyle style);
QString settingsFootnote(RecordingDisplayStyle style);

} // namespace velmora
