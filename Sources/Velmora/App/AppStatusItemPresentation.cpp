/*
 * Turns a recording state into what the tray shows: one symbol, an optional tint and one tooltip
 * text. The result is a plain value computed from the arguments alone, so two results can be
 * compared to tell whether the tray needs an update. Mode and hotkey names are inserted as given,
 * and only some of the states use them.
 */
#include "AppStatusItemPresentation.h"

#include "Velmora/Design/VLColor.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora {

QString AppStatusItemPresentation::accessibilityHelp(const QString& hotkeyDisplay) {
    return QStringLiteral("Click to open ") + AppBranding::displayName +
           QStringLiteral(" popover. ") + hotkeyDisplay + QStringLiteral(" to record.");
}

AppStatusItemPresentation AppStatusItemPresentation::forState(const RecordingState& state,
                                                              const QString& activeModeName,
                                                              const QString& hotkeyDisplay) {
    // There is no default label, so a compiler that checks enum switches can point out a case
    // added later. The error case breaks out to the return below the switch, which also gives
    // every path a result.
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        // With the mode "Email" and the hotkey "Alt+Space" the tooltip ends in "Email mode
        // (Alt+Space)". With an empty hotkey the parentheses are left out too, and it ends in
        // "Email mode".
        return {defaultSymbolName, std::nullopt,
                AppBranding::displayName + QStringLiteral(" - ") + activeModeName +
                    QStringLiteral(" mode") +
                    (hotkeyDisplay.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + hotkeyDisplay + QStringLiteral(")"))};
    case RecordingState::Case::starting:
        return {defaultSymbolName, VLColor::processingBlue(),
                QStringLiteral("Starting recording\u2026")};
    case RecordingState::Case::recording:
        return {QStringLiteral("waveform.circle.fill"), VLColor::primary(),
                QStringLiteral("Recording \u2014 ") + activeModeName + QStringLiteral(" mode")};
    case RecordingState::Case::paused:
        return {QStringLiteral("pause.circle.fill"), VLColor::warning(),
                QStringLiteral("Paused \u2014 ") + activeModeName + QStringLiteral(" mode")};
    case RecordingState::Case::processing:
        return {QStringLiteral("ellipsis.circle"), VLColor::processingBlue(),
                QStringLiteral("Processing transcription\u2026")};
    case RecordingState::Case::complete:
        return {QStringLiteral("checkmark.circle.fill"), VLColor::success(),
                QStringLiteral("Transcription complete")};
    case RecordingState::Case::error:
        break;
    }
    return {QStringLiteral("exclamationmark.circle"), VLColor::error(),
            AppBranding::displayName + QStringLiteral(" - Error occurred")};
}

} // namespace velmora
