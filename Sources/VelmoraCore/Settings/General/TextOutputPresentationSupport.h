#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Settings/General/TextDestination.h"

#include <QString>

#include <optional>

// What the text output settings say about pasting: whether Accessibility
// is missing for inserting at the cursor, how reliable the paste is with
// the current settings, and the section's footer.
namespace velmora::TextOutputPresentationSupport {

// The settings and the permission the texts follow.
struct State {
    bool runningNotesEnabled = false;
    bool clipboardOnly = false;
    AppDistributionChannel channel = AppDistributionChannel::direct;
    PermissionStatus accessibility = PermissionStatus::notDetermined;
    // The stored "textInsertionMethod"; any unknown value counts as
    // automatic.
    QString textInsertionMethodRaw;
    // The stored "textInsertionDelay"; none when absent or not a number.
    std::optional<double> storedPasteDelay;
};

struct PasteReliability {
    enum class Tone { success, warning };

    QString symbolName;
    Tone tone = Tone::success;
    QString title;
    QString detail;

    bool operator==(const PasteReliability&) const = default;
};

// Pasting at the cursor is chosen, the build can paste, and Accessibility
// is not granted.
bool needsAccessibilityForInsert(const State& state);
// The delay as the settings show it, in milliseconds: 50 when absent or
// not finite, else clamped to 0 … 1000.
double displayedPasteDelay(std::optional<double> storedPasteDelay);
// The delay a control stores: the same rule applied to the new value.
double storablePasteDelay(double milliseconds);
PasteReliability pasteReliability(const State& state);
QString footer(const State& state);

} // namespace velmora::TextOutputPresentationSupport
