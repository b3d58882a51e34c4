/*
 * Derives the paste section's texts from one State snapshot. pasteReliability and footer test the
 * modes in the same order, running notes before clipboard-only before pasting, so both describe
 * the same mode even when the two flags are set together. Nothing is stored here: the delay rule
 * comes from TextInsertionReliabilityPolicy, and the caller supplies the settings and the
 * permission.
 */
#include "TextOutputPresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/TextInsertionMethod.h"
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <cmath>

namespace velmora::TextOutputPresentationSupport {

// The mode flags are tested because neither mode pastes at the cursor, and the channel because the
// permission matters here only to a build that supports autoPaste. A status other than granted
// counts as missing, notDetermined included.
bool needsAccessibilityForInsert(const State& state) {
    return !state.runningNotesEnabled && !state.clipboardOnly &&
           supports(state.channel, AppDistributionCapability::autoPaste) &&
           state.accessibility != PermissionStatus::granted;
}

double displayedPasteDelay(std::optional<double> storedPasteDelay) {
    return TextInsertionReliabilityPolicy::normalizedPasteDelayMilliseconds(storedPasteDelay);
}

// Shares its normalization with displayedPasteDelay, so a stored value is shown back unchanged:
// 1500 is stored as 1000 and reads as 1000.
double storablePasteDelay(double milliseconds) {
    return TextInsertionReliabilityPolicy::normalizedPasteDelayMilliseconds(milliseconds);
}

// The order of the checks matters: the texts after the permission check describe a paste at the
// cursor, which the earlier cases rule out.
PasteReliability pasteReliability(const State& state) {
    using Tone = PasteReliability::Tone;
    if (state.runningNotesEnabled) {
        return {QStringLiteral("note.text"), Tone::success, QStringLiteral("Running Notes mode"),
                QStringLiteral("New transcripts append to your notes file; no cursor paste is "
                               "attempted.")};
    }
    if (state.clipboardOnly) {
        return {QStringLiteral("doc.on.doc"), Tone::success, QStringLiteral("Clipboard-only mode"),
                QStringLiteral("New transcripts stay on the clipboard until you paste manually.")};
    }
    if (needsAccessibilityForInsert(state)) {
        return {QStringLiteral("exclamationmark.triangle.fill"), Tone::warning,
                QStringLiteral("Paste access needs attention"),
                AppBranding::displayName +
                    QStringLiteral(" will copy instead of insert until paste access is enabled.")};
    }
    // Whole milliseconds, the fraction dropped.
    const QString delay = QString::number(
        static_cast<qint64>(std::trunc(displayedPasteDelay(state.storedPasteDelay))));
    // An unknown raw value does not match the shortcut method and so falls through to the
    // automatic text. A delay of 120.9 appears as "120" in either.
    if (textInsertionMethodFromRawValue(state.textInsertionMethodRaw) ==
        TextInsertionMethod::clipboardShortcut) {
        return {QStringLiteral("checkmark.circle.fill"), Tone::success,
                QStringLiteral("Clipboard shortcut paste"),
                QStringLiteral("Uses Ctrl+V after ") + delay +
                    QStringLiteral(" ms, then restores the clipboard when enabled.")};
    }
    return {QStringLiteral("checkmark.circle.fill"), Tone::success,
            QStringLiteral("Automatic paste reliability"),
            QStringLiteral("Tries direct insertion first, falls back to Ctrl+V after ") + delay +
                QStringLiteral(" ms.")};
}

QString footer(const State& state) {
    if (state.runningNotesEnabled) {
        return QStringLiteral("Each transcription is appended to a file. Great for journaling, "
                              "brainstorming, and meeting notes.");
    }
    if (state.clipboardOnly) {
        return QStringLiteral("Transcriptions are copied to the clipboard. Paste manually with "
                              "Ctrl+V when you are ready.");
    }
    return QStringLiteral("Transcriptions insert right at your cursor once paste access is on "
                          "\u2014 it's the one permission that enables direct insertion. Until "
                          "then, text is copied to the clipboard.");
}

} // namespace velmora::TextOutputPresentationSupport
