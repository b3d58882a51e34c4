/*
 * Builds the diagnostics report from one SummaryInputs value, without keeping state between calls.
 * summary() takes the headline from headlineOf, then has one helper make each row, and counts the
 * attention rows last, when the lists are complete. The helpers read the same inputs
 * independently, so a condition such as an unbound hotkey is tested both for the headline and for
 * its row, and those tests have to agree. Rows are found by position and setup entries by title,
 * which makes the order of the lists and the title strings part of the logic.
 */
#include "ReadinessDiagnosticsPresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"
#include "VelmoraCore/Presentation/Readiness/DictationReadinessSources.h"
#include "VelmoraCore/Support/DataManagementSupport.h"

#include <algorithm>
#include <utility>

namespace velmora::ReadinessDiagnosticsPresentationSupport {

namespace {

using Tone = ReadinessDiagnosticTone;
using Destination = ReadinessDiagnosticDestination;

const QString& product() {
    return AppBranding::displayName;
}

// Any status other than granted counts as not granted, including soundServerMissing, so a caller
// that treats that status differently has to test for it separately.
bool isGranted(PermissionStatus status) {
    return status == PermissionStatus::granted;
}

// A model name worth showing.
std::optional<QString> shownModelName(const std::optional<QString>& name) {
    // An empty name is treated like an absent one. Otherwise the engine row could read " is ready
    // for on-device transcription." with nothing in front.
    if (name && !name->isEmpty()) {
        return name;
    }
    return std::nullopt;
}

// Looks a setup row up by its exact title and returns a copy of the first match. The titles asked
// for are the literals "Engine" and "Output": if the setup summary names a row differently,
// nothing fails, and the caller quietly uses its own fallback text.
std::optional<WorkspaceSetupSummary::Item> setupItem(const WorkspaceSetupSummary& setupSummary,
                                                     const QString& title) {
    const auto found = std::find_if(
        setupSummary.items.begin(), setupSummary.items.end(),
        [&title](const WorkspaceSetupSummary::Item& item) { return item.title == title; });
    if (found == setupSummary.items.end()) {
        return std::nullopt;
    }
    return *found;
}

ReadinessDiagnosticItem microphoneItem(const PermissionSummary& permissions) {
    const QString title = QStringLiteral("Microphone");
    const QString icon = QStringLiteral("mic.fill");
    if (isGranted(permissions.microphoneStatus)) {
        return {title,
                QStringLiteral("Allowed"),
                QStringLiteral("Recording can start from the app button or the global shortcut."),
                icon,
                Tone::ready,
                std::nullopt,
                std::nullopt};
    }
    // Has to come before the general case below, which would offer a "Fix" button leading to the
    // microphone permission. The value stays empty because the message in the detail says it all.
    if (permissions.microphoneStatus == PermissionStatus::soundServerMissing) {
        // No permission is missing, so there is nothing to fix here.
        return {title,        QString(),   soundServerNotRunningMessage, icon, Tone::attention,
                std::nullopt, std::nullopt};
    }
    return {title,
            QStringLiteral("Needs access"),
            QStringLiteral("Microphone access is required before ") + product() +
                QStringLiteral(" can record voice."),
            icon,
            Tone::attention,
            QStringLiteral("Fix"),
            Destination::microphonePermission()};
}

// On the compositor's road before its binding ran: a blocker where nothing
// binds the key, and no claim that it works where the configuration may.
std::optional<ReadinessDiagnosticItem> unreachedHotkeyItem(const HotkeyRoadDescription& road,
                                                           const QString& hotkeyDisplay) {
    const QString title = QStringLiteral("Global Hotkey");
    const QString icon = QStringLiteral("keyboard");
    // No value means that the road has nothing to object to, and hotkeyItem goes on to the
    // permission check. Both other cases yield a complete row that replaces that check.
    switch (road.reach) {
    case HotkeyReach::delivers:
        return std::nullopt;
    // Neutral keeps this row out of attentionCount: the binding may well work, so the row shows
    // the hotkey itself and leaves the doubt to the road's note.
    case HotkeyReach::unobserved:
        return ReadinessDiagnosticItem{title,
                                       hotkeyDisplay,
                                       road.reachNote,
                                       icon,
                                       Tone::neutral,
                                       QStringLiteral("Change"),
                                       Destination::settings(SettingsWindowTab::shortcuts)};
    // Leaves the switch for the return below it, so the function ends in a return on every path. A
    // new HotkeyReach value without a case of its own would also end there and be shown as "Not
    // bound".
    case HotkeyReach::unbound:
        break;
    }
    return ReadinessDiagnosticItem{title,
                                   hotkeyNotBoundValue,
                                   road.reachNote,
                                   icon,
                                   Tone::attention,
                                   QStringLiteral("Fix"),
                                   Destination::settings(SettingsWindowTab::shortcuts)};
}

ReadinessDiagnosticItem hotkeyItem(const SummaryInputs& inputs) {
    // The road is asked first, because a granted permission says nothing about a key that no one
    // binds. For example, with reach unbound and input monitoring granted the row reads "Not
    // bound", not the hotkey with a ready tone.
    if (inputs.hotkeyRoad) {
        if (std::optional<ReadinessDiagnosticItem> item =
                unreachedHotkeyItem(*inputs.hotkeyRoad, inputs.hotkeyDisplay)) {
            return *item;
        }
    }
    const PermissionSummary& permissions = inputs.permissionSummary;
    const QString& hotkeyDisplay = inputs.hotkeyDisplay;
    const QString title = QStringLiteral("Global Hotkey");
    const QString icon = QStringLiteral("keyboard");
    // Reached without a road or with one that delivers. The input monitoring status then decides
    // alone between a ready row and the "App button only" row.
    if (isGranted(permissions.inputMonitoringStatus)) {
        return {title,
                hotkeyDisplay,
                QStringLiteral("The configured shortcut can start dictation outside ") + product() +
                    u'.',
                icon,
                Tone::ready,
                QStringLiteral("Change"),
                Destination::settings(SettingsWindowTab::shortcuts)};
    }
    return {title,
            QStringLiteral("App button only"),
            QStringLiteral("Without keyboard access on the X display, ") + hotkeyDisplay +
                QStringLiteral(" works only while ") + product() + QStringLiteral(" is in front."),
            icon,
            Tone::attention,
            QStringLiteral("Fix"),
            Destination::inputMonitoringPermission()};
}

// On a Wayland session: the way a paste reaches native windows, a blocker
// when it is refused, failed or missing.
ReadinessDiagnosticItem waylandInsertItem(const PasteIntoOtherApps::Status& status) {
    // The words and the verdict both come from PasteIntoOtherApps::describe, which onlyCopies also
    // asks. That keeps this row's attention tone in step with the copy-only wording of the
    // headline.
    const PasteIntoOtherApps shown = PasteIntoOtherApps::describe(status);
    ReadinessDiagnosticItem item{QStringLiteral("Insert"),
                                 shown.value,
                                 shown.detail,
                                 QStringLiteral("cursorarrow.rays"),
                                 shown.needsAttention ? Tone::attention : Tone::ready,
                                 std::nullopt,
                                 std::nullopt};
    // The row gets a button only when asking again is on offer; the title and the destination are
    // set together, so neither appears without the other.
    if (shown.offersAskingAgain) {
        item.actionTitle = PasteIntoOtherApps::askAgainText;
        item.actionDestination = Destination::askDesktopAgain();
    }
    return item;
}

// Dictated text can only be left on the clipboard on this Wayland session.
bool onlyCopies(const SummaryInputs& inputs) {
    // The order matters: the optional is tested before it is read. Without a paste status, or
    // outside a Wayland session, the answer is false even if accessibility is not granted.
    return inputs.pasteIntoOtherApps && inputs.pasteIntoOtherApps->waylandSession &&
           PasteIntoOtherApps::describe(*inputs.pasteIntoOtherApps).needsAttention;
}

// The readiness's headline and detail, unless the setup rows contradict
// its ready verdict.
std::pair<QString, QString> headlineOf(const SummaryInputs& inputs) {
    const WorkspaceReadiness& readiness = inputs.readiness;
    // Any state but ready already names a problem, and its words stand. With the microphone
    // blocked and the hotkey unbound, the headline is about the microphone and the hotkey row
    // tells the rest.
    if (readiness.state != WorkspaceReadiness::State::ready()) {
        return {readiness.headline, readiness.detail};
    }
    const bool local = DictationReadinessSources::isLocalBackend(inputs.selectedBackend);
    // Tested before the copy-only case, whose text tells the user to hold the hotkey. When both
    // apply, the copy-only fact is passed along as a flag and becomes a further sentence of this
    // detail.
    if (inputs.hotkeyRoad && inputs.hotkeyRoad->reach == HotkeyReach::unbound) {
        return {WorkspaceReadiness::readyToRecordHeadline,
                WorkspaceReadiness::unboundHotkeyDetail(local, onlyCopies(inputs))};
    }
    // A ready state can still need attention, namely when recommended permissions are missing. Its
    // detail then lists those upgrades and is kept; the copy-only text replaces just the plain
    // ready detail.
    if (onlyCopies(inputs) && !readiness.needsAttention) {
        return {readiness.headline, WorkspaceReadiness::copyOnlyReadyDetail(local)};
    }
    return {readiness.headline, readiness.detail};
}

ReadinessDiagnosticItem insertItem(const SummaryInputs& inputs) {
    // On Wayland the paste status decides the row and the accessibility permission is not
    // consulted. A status with waylandSession false falls through to the permission check, the
    // same as no status at all.
    if (inputs.pasteIntoOtherApps && inputs.pasteIntoOtherApps->waylandSession) {
        return waylandInsertItem(*inputs.pasteIntoOtherApps);
    }
    const PermissionSummary& permissions = inputs.permissionSummary;
    const QString title = QStringLiteral("Insert");
    const QString icon = QStringLiteral("cursorarrow.rays");
    if (isGranted(permissions.accessibilityStatus)) {
        return {title,
                QStringLiteral("Direct insertion"),
                QStringLiteral("Finished text can be inserted into the focused app."),
                icon,
                Tone::ready,
                std::nullopt,
                std::nullopt};
    }
    return {title,
            QStringLiteral("Clipboard fallback"),
            QStringLiteral("Paste access is optional, but without it ") + product() +
                QStringLiteral(" keeps finished text on the clipboard."),
            icon,
            Tone::attention,
            QStringLiteral("Fix"),
            Destination::accessibilityPermission()};
}

QString engineIcon(TranscriptionBackend backend) {
    // Tested first, so the platform recognizer keeps its own icon whatever requiresLocalModel
    // answers for it.
    if (backend == TranscriptionBackend::appleSpeech) {
        return QStringLiteral("apple.logo");
    }
    return requiresLocalModel(backend) ? QStringLiteral("waveform.path.ecg")
                                       : QStringLiteral("network");
}

// Starts from a ready row and lets the first matching case below fill in the detail. The cases run
// from problems to plain confirmations, so a ready text is reached only after the problem cases
// have been ruled out.
ReadinessDiagnosticItem engineItem(const SummaryInputs& inputs) {
    const std::optional<WorkspaceSetupSummary::Item> summaryItem =
        setupItem(inputs.setupSummary, QStringLiteral("Engine"));
    const bool needsLocalModel = requiresLocalModel(inputs.selectedBackend);
    const std::optional<QString> modelName = shownModelName(inputs.activeOrDownloadedModelName);

    // The setup summary's wording wins, so that both places name the engine alike; the backend's
    // display name is the fallback when the summary has no "Engine" row.
    const QString value = summaryItem ? summaryItem->value : displayName(inputs.selectedBackend);
    ReadinessDiagnosticItem item{QStringLiteral("Engine"),
                                 value,
                                 {},
                                 engineIcon(inputs.selectedBackend),
                                 Tone::ready,
                                 QStringLiteral("Manage"),
                                 Destination::settings(SettingsWindowTab::voiceSetup)};
    const std::optional<DictationEngineReadiness>& engine = inputs.readiness.engine;
    // The noModel state is left out here because the next case has its own text and a "Download"
    // button for a missing model.
    if (engine && !engine->canTranscribe() &&
        engine->state != DictationEngineReadiness::State::noModel) {
        // A model that would not load or is still downloading, a missing key
        // or sign-in: the readiness's words and its fix.
        item.detail = engine->detail();
        item.tone = Tone::attention;
        // An engine problem without a fix of its own keeps the "Manage" title set above, so the
        // button never has an empty label. The destination is the voice setup tab in either case.
        if (!engine->fixTitle().isEmpty()) {
            item.actionTitle = engine->fixTitle();
        }
    } else if (needsLocalModel && !inputs.hasUsableLocalModel) {
        // Example: a backend that needs a local model, no engine verdict and hasUsableLocalModel
        // false gives this text with "Download". If a model is there and is called "base", the
        // next case gives "base is ready for on-device transcription."
        item.detail = QStringLiteral("Download one local model before using the Whisper engine.");
        item.tone = Tone::attention;
        item.actionTitle = QStringLiteral("Download");
    } else if (needsLocalModel && modelName) {
        item.detail = *modelName + QStringLiteral(" is ready for on-device transcription.");
    } else if (summaryItem) {
        item.detail = summaryItem->detail;
    } else {
        item.detail = QStringLiteral("The selected transcription engine is ready.");
    }
    return item;
}

// Reports a choice, not a condition: the tone is ready whatever the setup summary holds, so this
// row never adds to attentionCount. Value and detail come from the same setup row or both from the
// defaults.
ReadinessDiagnosticItem outputItem(const WorkspaceSetupSummary& setupSummary) {
    const std::optional<WorkspaceSetupSummary::Item> summaryItem =
        setupItem(setupSummary, QStringLiteral("Output"));
    return {QStringLiteral("Output"),
            summaryItem ? summaryItem->value : QStringLiteral("Insert at Cursor"),
            summaryItem ? summaryItem->detail
                        : QStringLiteral("Finished transcripts insert into the focused app when "
                                         "paste access is granted. Clipboard is the "
                                         "fallback."),
            QStringLiteral("square.and.arrow.down"),
            Tone::ready,
            QStringLiteral("Change"),
            Destination::settings(SettingsWindowTab::general)};
}

ReadinessDiagnosticItem aiItem(const SummaryInputs& inputs) {
    // Fixes what the AI rows share, the title and the aiModes destination. The icon is the last
    // parameter so that it can default; the paused row is the one that passes another.
    const auto item = [](QString value, QString detail, Tone tone, QString actionTitle,
                         QString icon = QStringLiteral("sparkles")) {
        return ReadinessDiagnosticItem{QStringLiteral("AI"),
                                       std::move(value),
                                       std::move(detail),
                                       std::move(icon),
                                       tone,
                                       std::move(actionTitle),
                                       Destination::settings(SettingsWindowTab::aiModes)};
    };
    const ActiveModeDescription& mode = inputs.activeMode;
    // Both flags have to be false. A smart mode with aiEnabled false goes on to the provider
    // checks, since it cleans text even without a provider.
    if (!mode.aiEnabled && !mode.isSmartMode) {
        return item(QStringLiteral("Not used"),
                    QStringLiteral("The active mode saves raw transcription without AI "
                                   "enhancement."),
                    Tone::neutral, QStringLiteral("Modes"));
    }
    // From here the mode does use enhancement. Without a provider, a smart mode is ready by local
    // cleanup, while a mode with aiEnabled that is not smart needs attention, because its
    // post-processing cannot run.
    if (!inputs.resolvedAIProvider) {
        if (mode.isSmartMode) {
            return item(QStringLiteral("Local cleanup"),
                        QStringLiteral("Smart mode can clean dictation locally when no AI "
                                       "provider is configured."),
                        Tone::ready, QStringLiteral("Manage"));
        }
        return item(QStringLiteral("Needs provider"),
                    mode.name + QStringLiteral(" needs a configured AI provider before its "
                                               "post-processing can run."),
                    Tone::attention, QStringLiteral("Set up"));
    }
    if (inputs.isAIProviderReady) {
        return item(toRawValue(*inputs.resolvedAIProvider),
                    QStringLiteral("AI enhancement is available for modes that use it."),
                    Tone::ready, QStringLiteral("Manage"));
    }
    // What is left is a provider that is resolved but not ready. It is shown as a pause and not as
    // missing setup, so the button says "Manage" and not "Set up".
    return item(QStringLiteral("Temporarily paused"),
                QStringLiteral("Repeated provider failures are being circuit-broken so "
                               "transcription can keep falling back cleanly."),
                Tone::attention, QStringLiteral("Manage"),
                QStringLiteral("bolt.trianglebadge.exclamationmark"));
}

ReadinessDiagnosticItem modelMemoryItem(const SummaryInputs& inputs) {
    // Value, detail and action title start empty, and each path below has to set all three. The
    // tone stays neutral unless the engine's verdict reports a model problem.
    ReadinessDiagnosticItem item{QStringLiteral("Model Memory"),
                                 {},
                                 {},
                                 QStringLiteral("memorychip"),
                                 Tone::neutral,
                                 {},
                                 Destination::settings(SettingsWindowTab::voiceSetup)};
    // The engine's verdict, when known, says whether a model is there at all.
    if (const std::optional<DictationEngineReadiness>& engine = inputs.readiness.engine;
        engine && engine->needsLocalModel()) {
        item.value = engine->statusValue();
        item.detail = engine->detail();
        item.tone = Tone::attention;
        item.actionTitle =
            engine->fixTitle().isEmpty() ? QStringLiteral("Models") : engine->fixTitle();
        return item;
    }
    // The conditional groups as verdict ? usable : (required || usable). With an engine verdict,
    // just hasUsableLocalModel counts, as a missing model was handled above; without one, a
    // backend that requires a local model is enough.
    const bool modelOnDisk = inputs.readiness.engine ? inputs.hasUsableLocalModel
                                                     : requiresLocalModel(inputs.selectedBackend) ||
                                                           inputs.hasUsableLocalModel;
    if (modelOnDisk) {
        // The name is optional even when a model counts as present, so a generic "local model"
        // stands in and the sentences below still read correctly.
        const QString name = shownModelName(inputs.activeOrDownloadedModelName)
                                 .value_or(QStringLiteral("local model"));
        if (inputs.isModelLoaded) {
            item.value = QStringLiteral("Loaded now");
            item.detail =
                name + QStringLiteral(" is resident in memory and will auto-unload after idle "
                                      "time.");
        } else {
            item.value = QStringLiteral("Idle");
            item.detail = name + QStringLiteral(" is downloaded and will load on demand.");
        }
        item.actionTitle = QStringLiteral("Models");
    } else {
        // Stays neutral: this path is for engines that work without a local model, so the lack of
        // one is a suggestion and not a blocker.
        item.value = QStringLiteral("No local model");
        item.detail = QStringLiteral("Download a local model when you want Whisper fallback and "
                                     "offline confidence.");
        item.actionTitle = QStringLiteral("Download");
    }
    return item;
}

ReadinessDiagnosticItem storageItem(const VelmoraDataUsageSnapshot& snapshot) {
    using DataManagementSupport::formattedByteCount;
    // The parts are joined into one line such as "Library … · meetings … · retained audio … ·
    // models …". The headline figure comes from totalBytes(), not from adding up these four.
    const QStringList parts{
        QStringLiteral("Library ") + formattedByteCount(snapshot.historyStoreBytes),
        QStringLiteral("meetings ") + formattedByteCount(snapshot.meetingsBytes),
        QStringLiteral("retained audio ") + formattedByteCount(snapshot.retainedRecordingsBytes),
        QStringLiteral("models ") + formattedByteCount(snapshot.modelsBytes),
    };
    return {QStringLiteral("Storage"),
            formattedByteCount(snapshot.totalBytes()),
            parts.join(QStringLiteral(" · ")),
            QStringLiteral("externaldrive"),
            Tone::neutral,
            QStringLiteral("Refresh"),
            Destination::refreshStorage()};
}

ReadinessDiagnosticItem appIdentityItem(const AppInstallContext& installContext) {
    const QString title = QStringLiteral("App Identity");
    const QString icon = QStringLiteral("shippingbox");
    // The same test gives WorkspaceReadiness its installWarning state. There a more urgent problem
    // can hide it, while this row reports it regardless.
    if (!installContext.shouldWarnAboutPermissionResets()) {
        return {title,
                QStringLiteral("Stable"),
                AppInstallContext::stableInstallDetail,
                icon,
                Tone::ready,
                std::nullopt,
                std::nullopt};
    }
    return {title,
            QStringLiteral("Unstable"),
            installContext.manualPermissionSetupMessage(),
            icon,
            Tone::attention,
            QStringLiteral("Details"),
            Destination::settings(SettingsWindowTab::advanced)};
}

// A reason, when there is one, replaces the description of what the road allows. The tone is
// neutral even for an unbound hotkey, because the Global Hotkey row already carries that blocker
// and it would be counted twice.
ReadinessDiagnosticItem hotkeyRoadItem(const HotkeyRoadDescription& road) {
    return {QStringLiteral("How the hotkey reaches Dantrel"),
            road.title,
            road.reason.isEmpty() ? road.allows : road.reason,
            QStringLiteral("keyboard"),
            Tone::neutral,
            QStringLiteral("Shortcuts"),
            Destination::settings(SettingsWindowTab::shortcuts)};
}

} // namespace

ReadinessDiagnosticsSummary summary(const SummaryInputs& inputs) {
    auto [headline, detail] = headlineOf(inputs);
    // An unbound hotkey is not part of WorkspaceReadiness, so needsAttention can be false while
    // the hotkey reaches nothing. Without this flag the headline would be drawn as ready above a
    // "Not bound" row.
    const bool hotkeyUnbound =
        inputs.hotkeyRoad && inputs.hotkeyRoad->reach == HotkeyReach::unbound;
    // The values follow the member order of ReadinessDiagnosticsSummary. The 0 holds the place of
    // attentionCount, which can be counted only once the rows exist.
    ReadinessDiagnosticsSummary result{
        std::move(headline),
        std::move(detail),
        inputs.readiness.needsAttention || hotkeyUnbound ? Tone::attention : Tone::ready,
        0,
        {
            microphoneItem(inputs.permissionSummary),
            hotkeyItem(inputs),
            insertItem(inputs),
            engineItem(inputs),
            outputItem(inputs.setupSummary),
            aiItem(inputs),
        },
        {
            modelMemoryItem(inputs),
            storageItem(inputs.storageSnapshot),
            appIdentityItem(inputs.installContext),
        },
    };
    if (inputs.hotkeyRoad) {
        // Index 0 is Microphone and 1 is Global Hotkey, so 2 puts the road directly after the
        // hotkey and moves Insert to 3. A row added in front of these has to change this index.
        result.setupItems.insert(2, hotkeyRoadItem(*inputs.hotkeyRoad));
    }
    // Kept in a named list because allItems() builds a new one on each call: begin and end taken
    // from two calls would belong to different lists.
    const QList<ReadinessDiagnosticItem> items = result.allItems();
    // Counts rows, independently of the headline's tone. A mode that needs a provider gives a
    // count of 1 under a ready headline, and a Library problem can give an attention headline with
    // a count of 0.
    result.attentionCount = static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const ReadinessDiagnosticItem& item) {
            return item.tone == Tone::attention;
        }));
    return result;
}

} // namespace velmora::ReadinessDiagnosticsPresentationSupport
