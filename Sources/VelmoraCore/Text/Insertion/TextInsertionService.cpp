/*
 * Carries a planned text to the receiving application as a chain of steps: clipboard write, window
 * activation if needed, paste delay, keystroke, Return if asked for, restore. Each step starts the
 * next, and pasteTask_ holds the delay, the Return or the restore, whichever is due, so cancelling
 * it breaks the chain. pending_ carries the paste between steps, and generation_ tells answers for
 * the current paste from late ones. A new paste replaces pending_ but keeps the content saved
 * before the burst, while a copy plan drops both.
 */
#include "TextInsertionService.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Text/Insertion/TerminalPasteChord.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlanner.h"
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <QLoggingCategory>
#include <QVariant>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(insertionLog, "com.dantrel.TextInsertion")

// The application that will receive the keystroke: the one brought to the
// front, else the one in front when it is not this program (one the desktop
// could not name is unknown, whatever the text was meant for), else the one
// the text was meant for.
std::optional<TextInsertionTargetSnapshot>
receivingTarget(const std::optional<TextInsertionTargetSnapshot>& activationTarget,
                const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                const std::optional<TextInsertionTargetSnapshot>& currentTarget,
                const std::optional<QString>& ownBundleIdentifier) {
    if (activationTarget) {
        return activationTarget;
    }
    if (currentTarget && !currentTarget->matches(ownBundleIdentifier)) {
        return currentTarget;
    }
    return originalTarget;
}

} // namespace

TextInsertionService& TextInsertionService::shared() {
    return RootInstance<TextInsertionService>::installed("TextInsertionService");
}

TextInsertionService::Operations
TextInsertionService::operationsFor(std::shared_ptr<Pasteboard> pasteboard,
                                    std::shared_ptr<KeystrokeRoadChooser> roads,
                                    std::shared_ptr<TargetWindows> windows) {
    // The initializer is positional, so its order must follow the fields of Operations. The two
    // empty entries are the fixed handlers, which makes send() use the roads for paste and Return
    // alike.
    return {
        [pasteboard] { return pasteboard->string(); },
        [pasteboard](const QString& text) { pasteboard->setString(text); },
        [pasteboard] { return snapshotPasteboard(*pasteboard); },
        [pasteboard](const PasteboardSnapshot& snapshot) { restore(snapshot, *pasteboard); },
        {},
        {},
        [windows](const TextInsertionTargetSnapshot& target,
                  std::function<void()> onActive) -> std::unique_ptr<QObject> {
            // The null result makes activateThenPaste() give up at once instead of waiting out the
            // 500 ms.
            if (!target.processIdentifier) {
                return nullptr;
            }
            return windows->activate(*target.processIdentifier, std::move(onActive));
        },
        [pasteboard](const QString& text) { return pasteboard->setPrimarySelection(text); },
        [pasteboard] { return pasteboard->primarySelection(); },
        std::move(roads),
        [windows] { return windows->focusedWindowIsX11(); },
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

TextInsertionPlan
TextInsertionService::insertText(const QString& text, bool autoPasteEnabled, bool submitAfterInsert,
                                 bool accessibilityTrusted, TextInsertionMethod /*insertionMethod*/,
                                 bool restoreClipboardAfterPaste,
                                 const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                 const std::optional<TextInsertionTargetSnapshot>& currentTarget,
                                 SettledHandler settled, WaitingHandler waiting) {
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
    const std::optional<TextInsertionTargetSnapshot> activationTarget =
        targetIsBehindThisProgram ? originalTarget : std::nullopt;
    const std::optional<TextInsertionTargetSnapshot> receiver =
        receivingTarget(activationTarget, originalTarget, currentTarget, ownBundleIdentifier_);
    const TextInsertionTargetSnapshot application =
        receiver.value_or(TextInsertionTargetSnapshot{});
    // Only an unknown application gets Ctrl+V as a substitute. For a known one whose chord is
    // Shift+Insert, a PRIMARY selection that cannot be set ends the paste as a copy.
    perform(plan, activationTarget, TerminalPasteChord::pasteKeystroke(application),
            TerminalPasteChord::isUnknown(application)
                ? std::optional<SyntheticKeystroke>(SyntheticKeystroke::controlV)
                : std::nullopt,
            std::move(settled), std::move(waiting));
    return plan;
}

TextInsertionPlan TextInsertionService::execute(const TextInsertionPlan& plan,
                                                TextInsertionMethod /*insertionMethod*/,
                                                SettledHandler settled) {
    // Without an activation target the keystroke goes to whichever window is active once the delay
    // has passed.
    perform(plan, std::nullopt, SyntheticKeystroke::controlV, std::nullopt, std::move(settled));
    return plan;
}

void TextInsertionService::perform(
    const TextInsertionPlan& plan,
    const std::optional<TextInsertionTargetSnapshot>& activationTarget,
    SyntheticKeystroke pasteKeystroke, std::optional<SyntheticKeystroke> withoutPrimarySelection,
    SettledHandler settled, WaitingHandler waiting) {
    // An activation that fails at once settles inside this call. The flag makes settle() defer the
    // outcome, so the caller's handler does not run before insertText or execute has returned.
    performing_ = true;
    if (const TextInsertionPlan::Copy* copy = plan.asCopy()) {
        // Comes before the write and even for an empty text, so that no restore still due can put
        // older content over the copy. A copy plan leaves its settled handler uncalled.
        cancelPendingPaste();
        if (!copy->text.isEmpty()) {
            operations_.writeClipboard(copy->text);
        }
    } else if (const TextInsertionPlan::Paste* paste = plan.asPaste()) {
        // The fixed handler sends Ctrl+V whatever the target.
        const SyntheticKeystroke keystroke =
            operations_.simulatePasteHandler ? SyntheticKeystroke::controlV : pasteKeystroke;
        pasteWithClipboardShortcut({*paste, keystroke, withoutPrimarySelection, activationTarget,
                                    std::move(settled), std::move(waiting)});
    }
    performing_ = false;
}

void TextInsertionService::copyToClipboard(const QString& text) {
    if (!text.isEmpty()) {
        operations_.writeClipboard(text);
    }
}

std::optional<PasteboardSnapshot>
TextInsertionService::snapshotPasteboard(const Pasteboard& pasteboard) {
    PasteboardSnapshot snapshot;
    // Forms without data are dropped, then items left with no form. An item with one filled and
    // one empty form keeps the first, and an item with only empty forms disappears.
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

void TextInsertionService::pasteWithClipboardShortcut(PendingPaste paste) {
    // Must run before the clipboard write below. With X on the clipboard, pasting A and then B
    // before the restore would find A at the second read, so content already kept is not read
    // again and X comes back.
    if (paste.plan.restoreClipboardAfterPaste && !deepOriginalPasteboard_) {
        std::optional<PasteboardSnapshot> snapshot = operations_.readPasteboardSnapshot();
        // The plan's own text stands in when no snapshot could be taken, so the restore then
        // brings back plain text only.
        if (!snapshot && paste.plan.restoreClipboard) {
            snapshot = PasteboardSnapshot{paste.plan.restoreClipboard, {}};
        }
        deepOriginalPasteboard_ = std::move(snapshot);
    }
    // Stops the earlier paste's remaining steps, but leaves the content saved before it, which
    // this paste now has to restore.
    pasteTask_.cancel();
    activationTimeout_.cancel();
    activation_.reset();
    awaitingActivation_ = false;
    deferredSettle_.cancel();
    // Cancelling timers cannot recall a keystroke already handed to a road. Its answer carries the
    // older number and is ignored.
    ++generation_;
    // Kept until this paste's keystroke went out (or could not): the
    // desktop's dialog may hold it for as long as the user takes.
    deepOriginalClearTask_.cancel();
    if (!paste.plan.text.isEmpty()) {
        operations_.writeClipboard(paste.plan.text);
    }
    const std::optional<TextInsertionTargetSnapshot> activationTarget = paste.activationTarget;
    // An earlier paste that had not settled loses its handlers here, uncalled.
    pending_ = std::move(paste);
    if (activationTarget) {
        activateThenPaste(*activationTarget);
        return;
    }
    schedulePaste();
}

void TextInsertionService::activateThenPaste(const TextInsertionTargetSnapshot& target) {
    // Set before the request, because onActive may run during the call and does nothing unless the
    // flag is set.
    awaitingActivation_ = true;
    activation_ = operations_.activateTarget(target, [this] {
        if (!awaitingActivation_) {
            return;
        }
        awaitingActivation_ = false;
        activationTimeout_.cancel();
        schedulePaste();
    });
    // The window became active during the call and the paste is already scheduled. This is tested
    // before the null check and the timeout, as either would turn that paste into a copy.
    if (!awaitingActivation_) {
        return;
    }
    if (!activation_) {
        giveUpActivation();
        return;
    }
    activationTimeout_ = DelayedMainActorTask::schedule(clock_, targetActivationTimeLimit, [this] {
        // Ends the watch, so a window that comes forward after the limit no longer starts a paste.
        activation_.reset();
        giveUpActivation();
    });
}

void TextInsertionService::giveUpActivation() {
    qCWarning(insertionLog,
              "The target window could not be brought to the front; the text stays on the "
              "clipboard");
    awaitingActivation_ = false;
    // The text has to stay on the clipboard, so the saved content goes at once. The next paste
    // that restores takes a fresh snapshot.
    forgetDeepOriginals();
    settleAsCopy(TextInsertionFallbackReason::targetWindowNotActivated(
        pending_ ? pending_->activationTarget : std::nullopt));
}

void TextInsertionService::schedulePaste() {
    pasteTask_ = DelayedMainActorTask::schedule(clock_, pasteDelay(), [this] {
        // Released here and not in the activation callback, which may be running from the very
        // object that activation_ owns.
        activation_.reset();
        sendPaste();
    });
}

void TextInsertionService::sendPaste() {
    if (!pending_) {
        return;
    }
    // Shift+Insert pastes the PRIMARY selection in terminals: without the
    // text there it would paste whatever was selected last.
    if (pending_->keystroke == SyntheticKeystroke::shiftInsert &&
        !holdInPrimarySelection(*pending_)) {
        if (!pending_->withoutPrimarySelection) {
            qCCritical(insertionLog, "Failed to set the PRIMARY selection for Shift+Insert");
            // This path never reaches pasteSent(), so the two seconds have to start here, or the
            // saved content would be kept with no end set.
            keepDeepOriginalsForTheirLifetime();
            settleAsCopy(TextInsertionFallbackReason::noKeystrokeRoad());
            return;
        }
        // Stored back into the paste because pasteSent() reports this keystroke in the outcome.
        pending_->keystroke = *pending_->withoutPrimarySelection;
    }
    // A road may answer after the service is destroyed. The callback tests alive first, since
    // generation_ can only be read while the service exists.
    const std::weak_ptr<bool> alive = alive_;
    const quint64 generation = generation_;
    send(pending_->keystroke, [this, alive, generation](const Delivery& delivery) {
        if (alive.expired() || generation != generation_) {
            return;
        }
        pasteSent(delivery);
    });
}

bool TextInsertionService::holdInPrimarySelection(const PendingPaste& paste) {
    if (!operations_.writePrimarySelection) {
        return false;
    }
    // Read before the write below replaces it, and once per burst. It is saved only beside
    // clipboard content, because restoreIfUnchanged() does nothing without that.
    if (paste.plan.restoreClipboardAfterPaste && deepOriginalPasteboard_ &&
        !deepOriginalPrimarySelection_ && operations_.readPrimarySelection) {
        deepOriginalPrimarySelection_ = operations_.readPrimarySelection();
    }
    return operations_.writePrimarySelection(paste.plan.text);
}

// With prompt answers the restore runs 300 ms after the paste keystroke, or 380 ms with Return,
// well within the two seconds. If Return is held up longer than that, the content is gone and
// scheduleRestore() does nothing.
void TextInsertionService::keepDeepOriginalsForTheirLifetime() {
    deepOriginalClearTask_ = DelayedMainActorTask::schedule(clock_, deepOriginalLifetime, [this] {
        deepOriginalPasteboard_.reset();
        deepOriginalPrimarySelection_.reset();
    });
}

void TextInsertionService::forgetDeepOriginals() {
    deepOriginalPasteboard_.reset();
    deepOriginalPrimarySelection_.reset();
    deepOriginalClearTask_.cancel();
}

void TextInsertionService::pasteSent(const Delivery& delivery) {
    if (delivery.result != Delivery::Result::awaitingUser) {
        keepDeepOriginalsForTheirLifetime();
    }
    switch (delivery.result) {
    case Delivery::Result::sent: {
        // A keystroke that went out: Return and the restore follow, and the
        // caller learns of the paste last, as it may start another delivery.
        const PendingPaste paste = *pending_;
        if (paste.plan.submitAfterPaste) {
            sendReturnThenRestore(paste.plan.text);
        } else {
            scheduleRestore(paste.plan.text);
        }
        // pasteTask_ already holds this paste's next step, which a delivery started by the handler
        // can cancel. In the reverse order, that delivery's own timer would be overwritten.
        settle({TextInsertionPlan{paste.plan}, delivery.road, paste.keystroke});
        return;
    }
    case Delivery::Result::noRoad:
        // Nothing was pasted: the text stays on the clipboard for the user,
        // and no Return submits a form without it.
        qCCritical(insertionLog, "Failed to create paste keyboard events");
        settleAsCopy(delivery.road == KeystrokeRoadKind::remoteDesktopPortal
                         ? TextInsertionFallbackReason::remoteInputFailed()
                         : TextInsertionFallbackReason::noKeystrokeRoad());
        return;
    case Delivery::Result::refused:
        settleAsCopy(TextInsertionFallbackReason::keystrokesRefused());
        return;
    case Delivery::Result::unconfirmed:
        // The keys may have landed nowhere: the text stays on the clipboard
        // for the user to paste, and nothing puts the earlier content back.
        qCWarning(insertionLog, "The paste keystroke may have missed its window; the text stays "
                                "on the clipboard");
        settleAsCopy(
            TextInsertionFallbackReason::targetApplicationChanged(std::nullopt, std::nullopt));
        return;
    // Not a final answer: pending_ stays unsettled and the same callback takes the result that
    // follows. The exchange keeps a repeated report from calling the handler twice.
    case Delivery::Result::awaitingUser:
        if (const WaitingHandler waiting = std::exchange(pending_->waiting, nullptr)) {
            waiting();
        }
        return;
    }
}

// With the default delay and prompt answers, the paste goes out at 50 ms, Return at 130 ms and the
// restore at 430 ms. The text is captured by value because pending_ may be replaced meanwhile.
void TextInsertionService::sendReturnThenRestore(const QString& pastedText) {
    pasteTask_ = DelayedMainActorTask::schedule(clock_, returnKeyDelay, [this, pastedText] {
        const std::weak_ptr<bool> alive = alive_;
        const quint64 generation = generation_;
        send(SyntheticKeystroke::returnKey,
             [this, alive, generation, pastedText](const Delivery& delivery) {
                 if (alive.expired() || generation != generation_) {
                     return;
                 }
                 if (delivery.result == Delivery::Result::awaitingUser) {
                     return;
                 }
                 // A failed Return does not stop the restore, as the paste itself already went
                 // out.
                 if (delivery.result != Delivery::Result::sent) {
                     qCCritical(insertionLog, "Failed to create return key events");
                 }
                 scheduleRestore(pastedText);
             });
    });
}

void TextInsertionService::send(SyntheticKeystroke keystroke,
                                std::function<void(const Delivery&)> done) {
    // Each keystroke is decided separately: with only a paste handler given, Return still takes
    // the roads.
    const std::function<bool()>& handler = keystroke == SyntheticKeystroke::returnKey
                                               ? operations_.simulateReturnKeyHandler
                                               : operations_.simulatePasteHandler;
    // A fixed handler is answered within this call, so done runs before send() returns, whereas a
    // road may answer later.
    if (handler) {
        done(handler() ? Delivery{Delivery::Result::sent, std::nullopt} : Delivery{});
        return;
    }
    if (!operations_.keystrokeRoads) {
        done(Delivery{});
        return;
    }
    const bool x11Window = !operations_.focusedWindowIsX11 || operations_.focusedWindowIsX11();
    operations_.keystrokeRoads->send(keystroke, x11Window, std::move(done));
}

void TextInsertionService::settle(TextInsertionOutcome outcome) {
    if (!pending_) {
        return;
    }
    // Taking the handler out of the paste makes a second settlement do nothing.
    const SettledHandler settled = std::exchange(pending_->settled, nullptr);
    if (!settled) {
        return;
    }
    if (!performing_) {
        settled(outcome);
        return;
    }
    // The handle is kept so that a later paste or copy can still drop the outcome before it is
    // delivered.
    deferredSettle_ = DelayedMainActorTask::schedule(
        clock_, ContinuousClock::Duration::zero(),
        [settled, outcome = std::move(outcome)] { settled(outcome); });
}

void TextInsertionService::settleAsCopy(TextInsertionFallbackReason reason) {
    if (pending_) {
        // The outcome names no road, and its keystroke is Ctrl+V whichever one was tried.
        settle({TextInsertionPlan::copy(pending_->plan.text, std::move(reason)), std::nullopt,
                SyntheticKeystroke::controlV});
    }
}

void TextInsertionService::scheduleRestore(const QString& pastedText) {
    // Depends on the saved content, not on this paste's own setting: in a burst, a paste that
    // asked for no restore still brings back what an earlier one saved.
    if (!deepOriginalPasteboard_) {
        return;
    }
    pasteTask_ = DelayedMainActorTask::schedule(
        clock_, restoreDelay, [this, pastedText] { restoreIfUnchanged(pastedText); });
}

void TextInsertionService::restoreIfUnchanged(const QString& pastedText) {
    const std::optional<QString> current = operations_.readClipboard();
    // If "hello" was pasted and the user copied "x" within the 300 ms, the texts differ and "x"
    // stays. The saved content then ends with its two seconds.
    if (!current || *current != pastedText || !deepOriginalPasteboard_) {
        return;
    }
    operations_.restorePasteboardSnapshot(*deepOriginalPasteboard_);
    // Checked apart from the clipboard, so text the user has selected since the paste is not
    // replaced.
    if (deepOriginalPrimarySelection_ && operations_.readPrimarySelection &&
        operations_.readPrimarySelection() == pastedText) {
        operations_.writePrimarySelection(*deepOriginalPrimarySelection_);
    }
    forgetDeepOriginals();
}

void TextInsertionService::cancelPendingPaste() {
    // Makes the answer to a keystroke already handed to a road count as outdated. Unlike a new
    // paste, this also gives up the saved content.
    ++generation_;
    pending_.reset();
    deferredSettle_.cancel();
    pasteTask_.cancel();
    activationTimeout_.cancel();
    activation_.reset();
    awaitingActivation_ = false;
    forgetDeepOriginals();
}

ContinuousClock::Duration TextInsertionService::pasteDelay() const {
    // Read each time a paste is scheduled, so a changed setting applies from the next one. A
    // stored 50 becomes 0.05 seconds.
    const double milliseconds = TextInsertionReliabilityPolicy::normalizedPasteDelayMilliseconds(
        defaults_->storedNumber(QString(AppPreferencesKeys::textInsertionDelay)));
    return ContinuousClock::durationFromSeconds(milliseconds / 1000.0);
}

} // namespace velmora
