#include "TextInsertionService.h"

#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeSender.h"
#include "VelmoraCore/Platform/X11/X11WindowActivation.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlanner.h"
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <QLoggingCategory>
#include <QVariant>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(insertionLog, "com.dantrel.TextInsertion")

bool simulatePasteShortcut() {
    if (!X11KeystrokeSender::sendPasteShortcut()) {
        qCCritical(insertionLog, "Failed to create paste keyboard events");
        return false;
    }
    return true;
}

bool simulateReturnKeyPress() {
    if (!X11KeystrokeSender::sendReturn()) {
        qCCritical(insertionLog, "Failed to create return key events");
        return false;
    }
    return true;
}

std::unique_ptr<QObject> activateTargetWindow(const TextInsertionTargetSnapshot& target,
                                              std::function<void()> onActive) {
    if (!target.processIdentifier) {
        return nullptr;
    }
    return X11WindowActivation::request(*target.processIdentifier, std::move(onActive));
}

} // namespace

TextInsertionService& TextInsertionService::shared() {
    // The clipboard is looked up at each use: the application installs it
    // after the core library may have made this service.
    static TextInsertionService* const service = new TextInsertionService(
        Operations{
            [] { return Pasteboard::general()->string(); },
            [](const QString& text) { Pasteboard::general()->setString(text); },
            [] { return snapshotPasteboard(*Pasteboard::general()); },
            [](const PasteboardSnapshot& snapshot) { restore(snapshot, *Pasteboard::general()); },
            simulatePasteShortcut,
            simulateReturnKeyPress,
            activateTargetWindow,
        },
        ContinuousClock::shared(), UserDefaultsStore::standard());
    return *service;
}

TextInsertionService::Operations
TextInsertionService::operationsFor(std::shared_ptr<Pasteboard> pasteboard) {
    return {
        [pasteboard] { return pasteboard->string(); },
        [pasteboard](const QString& text) { pasteboard->setString(text); },
        [pasteboard] { return snapshotPasteboard(*pasteboard); },
        [pasteboard](const PasteboardSnapshot& snapshot) { restore(snapshot, *pasteboard); },
        simulatePasteShortcut,
        simulateReturnKeyPress,
        activateTargetWindow,
    };
}

TextInsertionService::TextInsertionService(Operations operations, ContinuousClock& clock,
                                           std::shared_ptr<UserDefaultsStore> defaults,
                                           std::optional<QString> ownBundleIdentifier)
    : operations_(std::move(operations))
    , clock_(clock)
    , defaults_(std::move(defaults))
    , ownBundleIdentifier_(std::move(ownBundleIdentifier)) {}

TextInsertionService::~TextInsertionService() = default;

bool TextInsertionService::defaultAccessibilityTrusted() {
    return X11InputCapabilities::probe().canSynthesizeInput();
}

TextInsertionPlan
TextInsertionService::insertText(const QString& text, bool autoPasteEnabled, bool submitAfterInsert,
                                 bool accessibilityTrusted, TextInsertionMethod /*insertionMethod*/,
                                 bool restoreClipboardAfterPaste,
                                 const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                 const std::optional<TextInsertionTargetSnapshot>& currentTarget) {
    // The clipboard's text only matters when it is to be restored; reading
    // another application's clipboard waits on that application.
    const std::optional<QString> currentClipboard =
        restoreClipboardAfterPaste ? operations_.readClipboard() : std::nullopt;
    const TextInsertionPlan plan = TextInsertionPlanner::plan(
        text, autoPasteEnabled, submitAfterInsert, accessibilityTrusted, currentClipboard,
        restoreClipboardAfterPaste, originalTarget, currentTarget, ownBundleIdentifier_);
    // This program in front: the keystroke would land in its own window.
    const bool targetIsBehindThisProgram =
        operations_.activateTarget && originalTarget && currentTarget &&
        currentTarget->matches(ownBundleIdentifier_) &&
        !TextInsertionPlanner::shouldPasteIntoCurrentTarget(originalTarget, currentTarget);
    perform(plan, targetIsBehindThisProgram ? originalTarget : std::nullopt);
    return plan;
}

TextInsertionPlan TextInsertionService::execute(const TextInsertionPlan& plan,
                                                TextInsertionMethod /*insertionMethod*/) {
    perform(plan, std::nullopt);
    return plan;
}

void TextInsertionService::perform(
    const TextInsertionPlan& plan,
    const std::optional<TextInsertionTargetSnapshot>& activationTarget) {
    if (const TextInsertionPlan::Copy* copy = plan.asCopy()) {
        cancelPendingPaste();
        if (!copy->text.isEmpty()) {
            operations_.writeClipboard(copy->text);
        }
    } else if (const TextInsertionPlan::Paste* paste = plan.asPaste()) {
        pasteWithClipboardShortcut(paste->text, paste->restoreClipboard,
                                   paste->restoreClipboardAfterPaste, paste->submitAfterPaste,
                                   activationTarget);
    }
}

void TextInsertionService::copyToClipboard(const QString& text) {
    if (!text.isEmpty()) {
        operations_.writeClipboard(text);
    }
}

std::optional<PasteboardSnapshot>
TextInsertionService::snapshotPasteboard(const Pasteboard& pasteboard) {
    PasteboardSnapshot snapshot;
    for (const PasteboardItemData& item : pasteboard.items()) {
        PasteboardItemData withData;
        for (const auto& [type, data] : item) {
            if (!data.isEmpty()) {
                withData.append({type, data});
            }
        }
        if (!withData.isEmpty()) {
            snapshot.itemData.append(std::move(withData));
        }
    }
    snapshot.stringValue = pasteboard.string();
    if (!snapshot.stringValue && snapshot.itemData.isEmpty()) {
        return std::nullopt;
    }
    return snapshot;
}

void TextInsertionService::restore(const PasteboardSnapshot& snapshot, Pasteboard& pasteboard) {
    pasteboard.clearContents();
    if (!snapshot.itemData.isEmpty()) {
        pasteboard.writeItems(snapshot.itemData);
    } else if (snapshot.stringValue) {
        pasteboard.setString(*snapshot.stringValue);
    }
}

void TextInsertionService::pasteWithClipboardShortcut(
    const QString& text, const std::optional<QString>& restoreClipboard,
    bool restoreClipboardAfterPaste, bool submitAfterPaste,
    const std::optional<TextInsertionTargetSnapshot>& activationTarget) {
    if (restoreClipboardAfterPaste && !deepOriginalPasteboard_) {
        std::optional<PasteboardSnapshot> snapshot = operations_.readPasteboardSnapshot();
        if (!snapshot && restoreClipboard) {
            snapshot = PasteboardSnapshot{restoreClipboard, {}};
        }
        deepOriginalPasteboard_ = std::move(snapshot);
    }
    pasteTask_.cancel();
    activationTimeout_.cancel();
    activation_.reset();
    awaitingActivation_ = false;
    deepOriginalClearTask_ = DelayedMainActorTask::schedule(
        clock_, deepOriginalLifetime, [this] { deepOriginalPasteboard_.reset(); });
    if (!text.isEmpty()) {
        operations_.writeClipboard(text);
    }
    if (activationTarget) {
        activateThenPaste(*activationTarget, text, submitAfterPaste);
        return;
    }
    schedulePaste(text, submitAfterPaste);
}

void TextInsertionService::activateThenPaste(const TextInsertionTargetSnapshot& target,
                                             const QString& text, bool submitAfterPaste) {
    awaitingActivation_ = true;
    activation_ = operations_.activateTarget(target, [this, text, submitAfterPaste] {
        if (!awaitingActivation_) {
            return;
        }
        awaitingActivation_ = false;
        activationTimeout_.cancel();
        schedulePaste(text, submitAfterPaste);
    });
    if (!awaitingActivation_) {
        return;
    }
    if (!activation_) {
        giveUpActivation();
        return;
    }
    activationTimeout_ = DelayedMainActorTask::schedule(clock_, targetActivationTimeLimit, [this] {
        activation_.reset();
        giveUpActivation();
    });
}

void TextInsertionService::giveUpActivation() {
    qCWarning(insertionLog,
              "The target window could not be brought to the front; the text stays on the "
              "clipboard");
    awaitingActivation_ = false;
    deepOriginalPasteboard_.reset();
    deepOriginalClearTask_.cancel();
}

void TextInsertionService::schedulePaste(const QString& text, bool submitAfterPaste) {
    pasteTask_ =
        DelayedMainActorTask::schedule(clock_, pasteDelay(), [this, text, submitAfterPaste] {
            activation_.reset();
            sendPaste(text, submitAfterPaste);
        });
}

void TextInsertionService::sendPaste(const QString& text, bool submitAfterPaste) {
    // A keystroke that could not be sent pasted nothing: the text stays on
    // the clipboard for the user, and no Return submits a form without it.
    if (!operations_.simulatePasteHandler()) {
        return;
    }
    if (!submitAfterPaste) {
        scheduleRestore(text);
        return;
    }
    pasteTask_ = DelayedMainActorTask::schedule(clock_, returnKeyDelay, [this, text] {
        operations_.simulateReturnKeyHandler();
        scheduleRestore(text);
    });
}

void TextInsertionService::scheduleRestore(const QString& pastedText) {
    if (!deepOriginalPasteboard_) {
        return;
    }
    pasteTask_ = DelayedMainActorTask::schedule(
        clock_, restoreDelay, [this, pastedText] { restoreIfUnchanged(pastedText); });
}

void TextInsertionService::restoreIfUnchanged(const QString& pastedText) {
    const std::optional<QString> current = operations_.readClipboard();
    if (!current || *current != pastedText || !deepOriginalPasteboard_) {
        return;
    }
    operations_.restorePasteboardSnapshot(*deepOriginalPasteboard_);
    deepOriginalPasteboard_.reset();
    deepOriginalClearTask_.cancel();
}

void TextInsertionService::cancelPendingPaste() {
    pasteTask_.cancel();
    activationTimeout_.cancel();
    activation_.reset();
    awaitingActivation_ = false;
    deepOriginalClearTask_.cancel();
    deepOriginalPasteboard_.reset();
}

ContinuousClock::Duration TextInsertionService::pasteDelay() const {
    const double milliseconds = TextInsertionReliabilityPolicy::normalizedPasteDelayMilliseconds(
        defaults_->storedNumber(QString(AppPreferencesKeys::textInsertionDelay)));
    return ContinuousClock::durationFromSeconds(milliseconds / 1000.0);
}

} // namespace velmora
