/*
 * Gives the workflow actions their stored names and display texts. toRawValue() writes the name,
 * and the reverse lookup searches allWorkflowShortcutActions, so a new action needs an entry in
 * that array as well as a case in each switch.
 */
#include "WorkflowShortcutAction.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// These strings are saved in the user defaults. Changing one makes existing bindings under the old
// name unreadable, and the store drops them on loading.
QString toRawValue(WorkflowShortcutAction action) {
    switch (action) {
    case WorkflowShortcutAction::toggleMeetingCapture:
        return QStringLiteral("toggleMeetingCapture");
    case WorkflowShortcutAction::importTranscriptionFile:
        return QStringLiteral("importTranscriptionFile");
    }
    // Reached only by a value outside the enum, for which Q_UNREACHABLE makes the behaviour
    // undefined.
    Q_UNREACHABLE();
    return {};
}

std::optional<WorkflowShortcutAction> workflowShortcutActionFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allWorkflowShortcutActions, rawValue);
}

QString title(WorkflowShortcutAction action) {
    switch (action) {
    case WorkflowShortcutAction::toggleMeetingCapture:
        return QStringLiteral("Toggle live meeting capture");
    case WorkflowShortcutAction::importTranscriptionFile:
        return QStringLiteral("Import and transcribe file");
    }
    Q_UNREACHABLE();
    return {};
}

QString helpText(WorkflowShortcutAction action) {
    switch (action) {
    case WorkflowShortcutAction::toggleMeetingCapture:
        return QStringLiteral("Starts or stops live meeting capture from anywhere in the app.");
    case WorkflowShortcutAction::importTranscriptionFile:
        return QStringLiteral("Opens the file picker for audio or video transcription.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
