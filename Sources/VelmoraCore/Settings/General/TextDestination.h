#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Where a finished transcript goes, as the text output settings offer it.
// Not stored under a key of its own: three Boolean settings hold it
// ("autoPasteAfterTranscription", "clipboardOnly", "runningNotesEnabled"),
// and the settings write all three so that exactly one is true.
enum class TextDestination {
    paste,
    clipboard,
    notes,
};

inline constexpr std::array allTextDestinations{
    TextDestination::paste,
    TextDestination::clipboard,
    TextDestination::notes,
};

// "paste", "clipboard", "notes".
QString toRawValue(TextDestination destination);
std::optional<TextDestination> textDestinationFromRawValue(const QString& rawValue);

// The three settings that hold a destination.
struct TextDestinationFlags {
    bool autoPaste = true;
    bool clipboardOnly = false;
    bool runningNotesEnabled = false;

    bool operator==(const TextDestinationFlags&) const = default;
};

// Running notes win over the clipboard, the clipboard over pasting;
// "autoPasteAfterTranscription" is not consulted.
TextDestination textDestination(bool runningNotesEnabled, bool clipboardOnly);
// The settings written for a destination: its own flag true, the others
// false.
TextDestinationFlags flags(TextDestination destination);

} // namespace velmora
