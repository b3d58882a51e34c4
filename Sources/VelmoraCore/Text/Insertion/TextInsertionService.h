#pragma once

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Contracts/Insertion/PasteboardSnapshot.h"
#include "VelmoraCore/Contracts/Insertion/SyntheticKeystroke.h"
#include "VelmoraCore/Contracts/Insertion/TargetWindows.h"
#include "VelmoraCore/Preferences/TextInsertionMethod.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"
#include "VelmoraCore/Text/Insertion/TextInsertionOutcome.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Delivers finished text into the application the user works in: through the
// clipboard and a synthetic paste keystroke, with Return after it when the
// dictation ended with a submit command, and with the clipboard's earlier
// content put back afterwards unless something else changed the clipboard
// meanwhile.
//
// The paste keystroke follows the application that gets it (the one in front,
// or the target brought to the front): Ctrl+V, or the chord a terminal pastes
// with (TerminalPasteChord), or Shift+Insert for an application nothing
// names, whatever application the text was meant for; for Shift+Insert the
// text also becomes the PRIMARY selection, and the PRIMARY selection's
// earlier text comes back with the clipboard's. Where the desktop keeps no
// PRIMARY selection, an application nothing names gets Ctrl+V instead.
// Keystrokes go through the desktop's keystroke roads (KeystrokeRoadChooser),
// or through two fixed handlers when the caller gives them.
//
// A synthetic keystroke goes to the active window. So a paste planned while
// one of this program's own windows is in front (the popover, the main
// window) first asks for the target's window to be activated and sends
// the keystroke only once it is, counting the paste delay from then; when
// that does not happen within 500 ms the text stays on the clipboard and the
// earlier content is not put back.
//
// A paste writes the clipboard at once and sends the keystroke after the
// "textInsertionDelay" setting (50 ms by default, 0 to 1000 ms); Return
// follows 80 ms after the paste keystroke went out; 300 ms after the
// keystrokes the earlier content comes back. A second paste before that drops
// the first one's pending steps (a paste still waiting for its delay is not
// sent at all) but restores the content from before the first: the content is
// kept while the last paste is on its way, however long the desktop's dialog
// holds its keystroke, and for 2 seconds after that keystroke went out (or
// could not). A copy plan ends any pending paste and gives up the restore. A
// paste keystroke that no road carried, or whose road could not see it arrive (the
// focused window lost the focus while it went out), leaves the text on the clipboard,
// sends no Return and restores nothing.
//
// What a paste came to is told to the caller once it settles (see
// insertText), and before that whether it waits for the user to answer the
// desktop's dialog (a RemoteDesktop portal starting). Main thread only;
// every wait runs on the injected clock. Destroying the service cancels
// whatever is pending.
class TextInsertionService {
public:
    // The clipboard and keystroke operations the service is built on, fixed
    // at construction.
    struct Operations {
        // The clipboard's plain text.
        std::function<std::optional<QString>()> readClipboard;
        // Replaces the clipboard's content with plain text.
        std::function<void(const QString&)> writeClipboard;
        std::function<std::optional<PasteboardSnapshot>()> readPasteboardSnapshot;
        std::function<void(const PasteboardSnapshot&)> restorePasteboardSnapshot;
        // Fixed senders of Ctrl+V and Return in place of the roads: each
        // sends its keystroke, whatever the target, and returns false when
        // it could not. Empty: the roads carry that keystroke.
        std::function<bool()> simulatePasteHandler;
        std::function<bool()> simulateReturnKeyHandler;
        // Asks for the target's window to become active and calls onActive
        // (at most once, possibly during the call) when it is; the request
        // is watched while the returned object lives. Null when the target
        // has no window to ask for. Empty: keystrokes go to whatever window
        // is active.
        std::function<std::unique_ptr<QObject>(const TextInsertionTargetSnapshot& target,
                                               std::function<void()> onActive)>
            activateTarget;
        // Makes text the PRIMARY selection as well (before Shift+Insert);
        // false when it could not.
        std::function<bool(const QString&)> writePrimarySelection{};
        // The PRIMARY selection's text, to put back after such a paste.
        std::function<std::optional<QString>()> readPrimarySelection{};
        // The desktop's keystroke roads, which carry every keystroke a
        // handler above does not.
        std::shared_ptr<KeystrokeRoadChooser> keystrokeRoads{};
        // Whether the window with the keyboard focus is an X11 window, asked
        // at each keystroke; empty: it is.
        std::function<bool()> focusedWindowIsX11{};
    };

    static constexpr std::chrono::milliseconds returnKeyDelay{80};
    static constexpr std::chrono::milliseconds restoreDelay{300};
    // How long the content from before a burst of pastes is kept once the
    // last paste's keystroke went out.
    static constexpr std::chrono::seconds deepOriginalLifetime{2};
    // How long the target's window has to become active.
    static constexpr std::chrono::milliseconds targetActivationTimeLimit{500};

    // Learns what a paste came to, once.
    using SettledHandler = std::function<void(const TextInsertionOutcome&)>;
    // Learns that a paste waits for the user to answer the desktop's
    // dialog (the text is on the clipboard already); its outcome follows.
    using WaitingHandler = std::function<void()>;

    // The program's service, as the composition root installed it: over the
    // desktop's clipboard, keystroke roads and windows.
    static TextInsertionService& shared();

    // Operations over pasteboard, the desktop's keystroke roads and its
    // windows (all three required).
    static Operations operationsFor(std::shared_ptr<Pasteboard> pasteboard,
                                    std::shared_ptr<KeystrokeRoadChooser> roads,
                                    std::shared_ptr<TargetWindows> windows);

    // ownBundleIdentifier: the identifier this program's own windows carry
    // in a context capture.
    TextInsertionService(
        Operations operations, ContinuousClock& clock, std::shared_ptr<UserDefaultsStore> defaults,
        std::optional<QString> ownBundleIdentifier = AppBranding::bundleIdentifier);
    ~TextInsertionService();
    TextInsertionService(const TextInsertionService&) = delete;
    TextInsertionService& operator=(const TextInsertionService&) = delete;

    // Plans with the clipboard's current text and this program's identifier,
    // performs the plan and returns it. The paste itself happens later; the
    // plan says what was decided. For a paste plan, settled learns what
    // happened: the paste itself when its keystroke went out, else a copy
    // with the reason (no road reached the focused window or saw its keys
    // arrive, the desktop refused, the target's window stayed behind). It is called once, from
    // the event loop (never during this call), and not at all for a paste
    // that a later delivery or the service's end dropped first. Whether
    // the target took the keystroke is never known. Before that, waiting
    // learns if the desktop asks the user first (at most once).
    TextInsertionPlan insertText(const QString& text, bool autoPasteEnabled, bool submitAfterInsert,
                                 bool accessibilityTrusted, TextInsertionMethod insertionMethod,
                                 bool restoreClipboardAfterPaste,
                                 const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                 const std::optional<TextInsertionTargetSnapshot>& currentTarget,
                                 SettledHandler settled = {}, WaitingHandler waiting = {});
    // Performs a plan and returns it, pasting with Ctrl+V; settled as for
    // insertText. Both methods go through the clipboard.
    TextInsertionPlan execute(const TextInsertionPlan& plan, TextInsertionMethod insertionMethod,
                              SettledHandler settled = {});
    // Writes a non-empty text to the clipboard, leaving any pending paste
    // and the kept content alone.
    void copyToClipboard(const QString& text);
    // A paste waits for its target's window to become active.
    bool isActivatingTarget() const { return awaitingActivation_; }

    // What the clipboard holds: every item with the data of each of its
    // forms (items without any left out) and its plain text; none when it
    // has neither.
    static std::optional<PasteboardSnapshot> snapshotPasteboard(const Pasteboard& pasteboard);
    // Empties the clipboard and writes the snapshot's items back, or its
    // plain text when it has no items.
    static void restore(const PasteboardSnapshot& snapshot, Pasteboard& pasteboard);

private:
    // The paste on its way, from the clipboard write to its keystroke.
    struct PendingPaste {
        TextInsertionPlan::Paste plan;
        SyntheticKeystroke keystroke = SyntheticKeystroke::controlV;
        // What is sent instead of Shift+Insert when the PRIMARY selection
        // cannot hold the text; none: the text stays on the clipboard.
        std::optional<SyntheticKeystroke> withoutPrimarySelection;
        // The target whose window is brought to the front first, if any.
        std::optional<TextInsertionTargetSnapshot> activationTarget;
        SettledHandler settled;
        WaitingHandler waiting;
    };
    using Delivery = KeystrokeRoadChooser::Delivery;

    void perform(const TextInsertionPlan& plan,
                 const std::optional<TextInsertionTargetSnapshot>& activationTarget,
                 SyntheticKeystroke pasteKeystroke,
                 std::optional<SyntheticKeystroke> withoutPrimarySelection, SettledHandler settled,
                 WaitingHandler waiting = {});
    bool holdInPrimarySelection(const PendingPaste& paste);
    void keepDeepOriginalsForTheirLifetime();
    void forgetDeepOriginals();
    void pasteWithClipboardShortcut(PendingPaste paste);
    void activateThenPaste(const TextInsertionTargetSnapshot& target);
    void giveUpActivation();
    void schedulePaste();
    void sendPaste();
    void pasteSent(const Delivery& delivery);
    void sendReturnThenRestore(const QString& pastedText);
    void send(SyntheticKeystroke keystroke, std::function<void(const Delivery&)> done);
    void settle(TextInsertionOutcome outcome);
    void settleAsCopy(TextInsertionFallbackReason reason);
    void scheduleRestore(const QString& pastedText);
    void restoreIfUnchanged(const QString& pastedText);
    void cancelPendingPaste();
    ContinuousClock::Duration pasteDelay() const;

    const Operations operations_;
    ContinuousClock& clock_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const std::optional<QString> ownBundleIdentifier_;
    DelayedMainActorTask::Handle pasteTask_;
    std::optional<PasteboardSnapshot> deepOriginalPasteboard_;
    // The PRIMARY selection's text from before the burst's first
    // Shift+Insert, kept and dropped with the clipboard's content.
    std::optional<QString> deepOriginalPrimarySelection_;
    DelayedMainActorTask::Handle deepOriginalClearTask_;
    std::unique_ptr<QObject> activation_;
    DelayedMainActorTask::Handle activationTimeout_;
    bool awaitingActivation_ = false;
    std::optional<PendingPaste> pending_;
    // Counts the pastes begun and dropped: a keystroke answer for an older
    // one is ignored.
    quint64 generation_ = 0;
    // An outcome reached during insertText or execute, handed on from the
    // event loop.
    DelayedMainActorTask::Handle deferredSettle_;
    bool performing_ = false;
    // Expires with the service, for roads that answer after it went.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmora
