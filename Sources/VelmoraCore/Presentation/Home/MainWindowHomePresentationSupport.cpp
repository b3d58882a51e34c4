/*
 * Chooses the texts, icon names and tones of the Dictation home from values passed in by the
 * caller. The record button follows the recording phase, the readiness cards follow the
 * permissions and the engine, and the two mode functions describe a transcription mode. The
 * functions share no state and can be called in any order, so the view has to call them again when
 * an input changes.
 */
#include "MainWindowHomePresentationSupport.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"

#include <QStringList>

namespace velmora::MainWindowHomePresentationSupport {

namespace {

bool isGranted(PermissionStatus status) {
    return status == PermissionStatus::granted;
}

// A missing permission is a warning, not an error.
MainWindowTone grantedTone(bool granted) {
    return granted ? MainWindowTone::success : MainWindowTone::warning;
}

QString engineIconName(TranscriptionBackend backend) {
    // Tested before the local model question, so this backend keeps its own icon whatever
    // requiresLocalModel says of it.
    if (backend == TranscriptionBackend::appleSpeech) {
        return QStringLiteral("apple.logo");
    }
    return requiresLocalModel(backend) ? QStringLiteral("waveform.path.ecg")
                                       : QStringLiteral("network");
}

MainWindowHomeStatusItem engineItem(TranscriptionBackend backend,
                                    const std::optional<QString>& modelName,
                                    bool hasUsableLocalModel) {
    const bool needsModel = requiresLocalModel(backend);
    // A backend that needs a model shows the model's name after the dot, or "Not ready" when there
    // is none. For other backends a model name passed in is ignored.
    const QString value = needsModel ? displayName(backend) + QStringLiteral(" \u00B7 ") +
                                           modelName.value_or(QStringLiteral("Not ready"))
                                     : displayName(backend);
    // The tone goes by hasUsableLocalModel and not by the name, so a card can name a model and
    // still warn. A backend without a local model never warns.
    return {
        QStringLiteral("Engine"),
        value,
        engineIconName(backend),
        hasUsableLocalModel || !needsModel ? MainWindowTone::primary : MainWindowTone::warning,
    };
}

} // namespace

MainWindowRecordButtonPresentation
recordButtonPresentation(CaptureActivity recordingState, bool inputMonitoringGranted,
                         const std::optional<QString>& hotkeyDisplay) {
    // The phases that return here ignore the permission and the hotkey. There is no default, so
    // the compiler can point out a phase that was added without a case.
    switch (recordingState) {
    case CaptureActivity::starting:
        return {QStringLiteral("Starting recording\u2026"),
                QStringLiteral("Preparing the microphone."), QStringLiteral("stop.circle.fill"),
                QStringLiteral("Cancel recording startup"), MainWindowTone::warning};
    case CaptureActivity::recording:
        return {QStringLiteral("Stop recording"),
                QStringLiteral("Tap once to stop and transcribe."),
                QStringLiteral("stop.circle.fill"), QStringLiteral("Stop recording and transcribe"),
                MainWindowTone::error};
    case CaptureActivity::paused:
        return {QStringLiteral("Recording paused"),
                QStringLiteral("Recording is paused. Resume or stop from the pill."),
                QStringLiteral("pause.circle.fill"), QStringLiteral("Resume recording"),
                MainWindowTone::warning};
    case CaptureActivity::processing:
        return {QStringLiteral("Cancel transcription"),
                QStringLiteral("Tap to stop processing immediately."),
                QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel transcription"),
                MainWindowTone::warning};
    // A finished or failed recording leaves the button as it is at rest, ready for the next one.
    case CaptureActivity::idle:
    case CaptureActivity::complete:
    case CaptureActivity::error:
        break;
    }
    // Keyboard access is checked first, because a hotkey hint is of no use while the key cannot be
    // heard. With access and the display "F9" the text is "Or hold F9 anywhere."; with access but
    // no display it points to the compositor.
    const QString subtitle =
        !inputMonitoringGranted
            ? QStringLiteral("Start here. Add keyboard access for the global hotkey.")
        : hotkeyDisplay ? QStringLiteral("Or hold ") + *hotkeyDisplay + QStringLiteral(" anywhere.")
                        : bindHotkeyInCompositorSubtitle;
    return {QStringLiteral("Start recording"), subtitle, QStringLiteral("mic.circle.fill"),
            QStringLiteral("Hold to record (push-to-talk) or tap to toggle recording"),
            MainWindowTone::primary};
}

QList<MainWindowHomeStatusItem>
readinessItems(const PermissionSummary& permissionSummary, const QString& hotkeyDisplay,
               TranscriptionBackend selectedBackend,
               const std::optional<QString>& activeOrDownloadedModelName,
               bool hasUsableLocalModel) {
    const bool microphone = isGranted(permissionSummary.microphoneStatus);
    const bool paste = isGranted(permissionSummary.accessibilityStatus);
    const bool hotkey = isGranted(permissionSummary.inputMonitoringStatus);
    // Told apart from a refused permission because granting access would not help here. Only the
    // card's text differs; the tone is a warning in both cases.
    const bool soundServerMissing =
        permissionSummary.microphoneStatus == PermissionStatus::soundServerMissing;
    // The values fill each item by position: title, text, icon name, tone. The hotkey itself is
    // shown only once its permission is granted.
    return {
        {QStringLiteral("Microphone"),
         microphone           ? QStringLiteral("Allowed")
         : soundServerMissing ? soundServerNotRunningMessage
                              : QStringLiteral("Needs access"),
         QStringLiteral("mic.fill"), grantedTone(microphone)},
        {QStringLiteral("Paste"),
         paste ? QStringLiteral("Ready") : QStringLiteral("Clipboard only"),
         QStringLiteral("cursorarrow.rays"), grantedTone(paste)},
        {QStringLiteral("Hotkey"), hotkey ? hotkeyDisplay : QStringLiteral("Needs access"),
         QStringLiteral("keyboard"), grantedTone(hotkey)},
        engineItem(selectedBackend, activeOrDownloadedModelName, hasUsableLocalModel),
    };
}

QString modeGuideDescription(const TranscriptionMode& mode) {
    const std::pair<const TranscriptionMode&, const char*> builtIn[] = {
        {BuiltInModes::voice(), "Raw transcription \u2014 no AI, no changes"},
        {BuiltInModes::smart(), "Cleans text locally and adds AI refinement when available"},
        {BuiltInModes::email(), "Formats as a professional email with greeting"},
        {BuiltInModes::casual(), "Keeps it casual and brief for messaging apps"},
        {BuiltInModes::notes(), "Structures your thoughts as bullet points"},
        {BuiltInModes::command(), "Rewrites selected text with your voice instruction"},
        {BuiltInModes::agent(),
         "Turns voice into Linux commands \u2014 open apps, search, run scripts"},
        {BuiltInModes::translate(), "Translates your speech into another language"},
    };
    for (const auto& [known, description] : builtIn) {
        // Comparing the id alone means a built-in mode whose name or prompt was changed still gets
        // its own description.
        if (known.id == mode.id) {
            return QString::fromUtf8(description);
        }
    }
    // A mode that matches no built-in id is described by its AI switch alone.
    return mode.aiEnabled ? QStringLiteral("Custom AI-enhanced mode")
                          : QStringLiteral("Custom transcription mode");
}

QString activeModeContextDescription(const TranscriptionMode& activeMode, bool streamingEnabled,
                                     TranscriptionBackend selectedBackend) {
    // These two parts are always there, so the line is never empty; a plain custom mode reads "Raw
    // transcription • Custom".
    QStringList parts{
        activeMode.aiEnabled ? QStringLiteral("AI-enhanced") : QStringLiteral("Raw transcription"),
        activeMode.isBuiltIn ? QStringLiteral("Built-in") : QStringLiteral("Custom"),
    };
    if (activeMode.outputLanguage) {
        parts << QStringLiteral("\u2192 ") +
                     TranslationLanguageCatalog::displayName(*activeMode.outputLanguage);
    }
    // Streaming alone is not enough: with a backend other than whisperLocal the setting can be on
    // and the line still leaves the preview out.
    if (streamingEnabled && selectedBackend == TranscriptionBackend::whisperLocal) {
        parts << QStringLiteral("Live preview");
    }
    return parts.join(QStringLiteral(" \u2022 "));
}

} // namespace velmora::MainWindowHomePresentationSupport
