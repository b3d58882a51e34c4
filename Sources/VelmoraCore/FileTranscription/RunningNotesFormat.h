#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The layout of the running-notes file. Stored as its raw value.
enum class RunningNotesFormat {
    text,
    markdown,
};

inline constexpr std::array allRunningNotesFormats{
    RunningNotesFormat::text,
    RunningNotesFormat::markdown,
};

// "text", "markdown"; also the format's id.
QString toRawValue(RunningNotesFormat format);
// Matches the raw values exactly; any other text yields no format.
std::optional<RunningNotesFormat> runningNotesFormatFromRawValue(const QString& rawValue);

// "Plain Text", "Markdown".
QString title(RunningNotesFormat format);
// "txt", "md".
QString fileExtension(RunningNotesFormat format);

} // namespace velmora
