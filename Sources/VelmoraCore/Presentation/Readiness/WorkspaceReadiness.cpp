/*
 * Decides the single most urgent thing to say about whether dictation can start. evaluate() tests
 * the conditions in order of urgency and returns at the first that holds, so the order of its
 * checks is its priority list. The helpers above it compose the ready texts, and two further
 * methods supply replacement details for callers that know more about the hotkey or the paste than
 * the inputs tell.
 */
#include "WorkspaceReadiness.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"

namespace velmora {

namespace {

// "Your dictation setup is ready. Hold the hotkey, speak, and Dantrel will"
// followed by `outcome`.
QString holdTheHotkeyDetail(bool selectedBackendIsLocal, const QString& outcome) {
    // `outcome` completes a sentence that ends in " will ", so it has to start with a lower-case
    // verb and bring its own full stop.
    const QString opening = selectedBackendIsLocal
                                ? QStringLiteral("Your on-device dictation setup is ready.")
                                : QStringLiteral("Your dictation setup is ready.");
    return opening + QStringLiteral(" Hold the hotkey, speak, and ") + AppBranding::displayName +
           QStringLiteral(" will ") + outcome;
}

QString readyDetail(bool selectedBackendIsLocal) {
    return holdTheHotkeyDetail(selectedBackendIsLocal,
                               QStringLiteral("place polished text where you are working."));
}

QString dictationSubject(bool selectedBackendIsLocal) {
    return selectedBackendIsLocal ? QStringLiteral("On-device dictation")
                                  : QStringLiteral("Dictation");
}

QString readyWithUpgradesDetail(bool selectedBackendIsLocal,
                                const QStringList& recommendedPermissions) {
    return dictationSubject(selectedBackendIsLocal) + QStringLiteral(" is ready right now. ") +
           PermissionExperienceCopy::upgradeSentence(recommendedPermissions);
}

const QString copiedSentence =
    QStringLiteral("copy polished text to the clipboard for you to paste.");

} // namespace

WorkspaceReadiness WorkspaceReadiness::evaluate(const Inputs& inputs) {
    const QStringList missingRequired = inputs.permissionSummary.missingRequiredPermissions();
    const QStringList recommended =
        inputs.permissionSummary.missingRecommendedPermissions(inputs.channel);
    // Captures by reference, which is fine as long as it is called within evaluate. Every result
    // carries the recommended permissions and the engine verdict, so the diagnostics can show an
    // engine problem even when another state won.
    const auto make = [&recommended, &inputs](State state, QString headline, QString detail,
                                              bool needsAttention) {
        return WorkspaceReadiness{std::move(state), std::move(headline), std::move(detail),
                                  needsAttention,   recommended,         inputs.engine};
    };

    // A text of blanks counts as no issue. The trimmed copy serves the test alone; the issue is
    // shown as it was given.
    if (inputs.persistenceIssue && !inputs.persistenceIssue->trimmed().isEmpty()) {
        return make(State::persistenceRecovery(),
                    QStringLiteral("Repair saved Library before relying on it"),
                    *inputs.persistenceIssue, true);
    }
    // Precedes the permission check, so the user is not told to allow a microphone when the sound
    // server is what is missing. The message is the headline here and the detail is empty.
    if (inputs.permissionSummary.microphoneStatus == PermissionStatus::soundServerMissing) {
        return make(State::soundServerMissing(), soundServerNotRunningMessage, QString(), true);
    }
    if (!missingRequired.isEmpty()) {
        return make(State::missingPermissions(missingRequired),
                    QStringLiteral("Allow microphone to start recording"),
                    PermissionExperienceCopy::microphoneBlockingSummary(recommended), true);
    }
    // Only a missing local model stops the workspace here; a cloud engine
    // without its key or sign-in is the engine's own state, which its
    // status and the diagnostics name.
    if (const std::optional<DictationEngineReadiness>& engine = inputs.engine;
        engine && !engine->canTranscribe() && engine->needsLocalModel()) {
        return make(State::localModelRequired(), engine->headline(), engine->detail(), true);
    }
    // The fallback for callers that supply no engine verdict. With a verdict, the three flags
    // tested here are not consulted, even if they disagree with it.
    if (!inputs.engine && inputs.selectedBackendIsLocal &&
        inputs.selectedBackendRequiresLocalModel && !inputs.hasUsableLocalModel) {
        return make(State::localModelRequired(), DictationEngineReadiness::noModelHeadline,
                    DictationEngineReadiness::noModelDetail, true);
    }
    if (inputs.installContext.shouldWarnAboutPermissionResets()) {
        return make(State::installWarning(), QStringLiteral("Use the installed app"),
                    inputs.installContext.manualPermissionSetupMessage(), true);
    }
    if (recommended.isEmpty()) {
        return make(State::ready(), QStringLiteral("Ready to dictate"),
                    readyDetail(inputs.selectedBackendIsLocal), false);
    }
    // The state is ready and needsAttention is true at once: dictation works, but recommended
    // permissions are missing. Callers have to look at both, as the state alone does not tell this
    // from the plain ready case.
    return make(State::ready(), readyToRecordHeadline,
                readyWithUpgradesDetail(inputs.selectedBackendIsLocal, recommended), true);
}

QString WorkspaceReadiness::copyOnlyReadyDetail(bool selectedBackendIsLocal) {
    return holdTheHotkeyDetail(selectedBackendIsLocal, copiedSentence);
}

// "Global Hotkey" has to match the title of the row in the diagnostics, since the text sends the
// reader there. It avoids the hold-the-hotkey opening, which would be untrue here.
QString WorkspaceReadiness::unboundHotkeyDetail(bool selectedBackendIsLocal, bool onlyCopies) {
    QString detail = dictationSubject(selectedBackendIsLocal) +
                     QStringLiteral(" is ready from the window, but the hotkey does not reach ") +
                     AppBranding::displayName + QStringLiteral(" yet: see Global Hotkey below.");
    if (onlyCopies) {
        detail += QStringLiteral(" Dictated text is copied to the clipboard for you to paste.");
    }
    return detail;
}

} // namespace velmora
