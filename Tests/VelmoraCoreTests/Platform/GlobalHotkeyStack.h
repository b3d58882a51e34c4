/*
 * Wires a real HotkeyService to a display, a manual clock and a preferences file in a temporary
 * folder. Key events reach the service through the grabbing source or the observing one; the
 * interaction coordinator turns them into recording operations, and matched shortcuts go to
 * executeShortcut. Both end up in calls, while error messages go to notifications. Time moves only
 * through clock(), and work posted from the hotkey thread needs settle() before a test reads the
 * results.
 */
#pragma once

#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Platform/X11/X11HotkeySource.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"
#include "VelmoraCore/Shortcuts/ModeShortcut.h"
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <type_traits>
#include <variant>

namespace velmora::test {

// The program's global hotkey as the application delegate puts it
// together, on the display named displayName and a manual clock, with a
// pretend recording: every recording operation and shortcut that runs is
// written down in `calls` ("toggle", "start", "stop", "cancel",
// "cancelRecording", "shortcut:home").
class GlobalHotkeyStack {
public:
    // Without createInstallation the event tap grabs keys on the X11 display; a test passes its
    // own to script or fail the installation. Either way it is wrapped by countAttempts, so
    // attempts() counts both kinds. The observing monitor uses the display in both cases.
    explicit GlobalHotkeyStack(
        const QString& displayName,
        AppHotkeyEventTapCoordinator::CreateInstallation createInstallation = {})
        : defaults_(std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json")))
        , actions_([this] { return recording_; },
                   [this](const char* call, bool recordingAfter) { record(call, recordingAfter); })
        , interaction_(HotkeyInteractionBehavior::automatic, actions_,
                       ScheduledHandle::delayedMainActorTask(clock_))
        , service_(
              HotkeyService::Roads{
                  countAttempts(
                      createInstallation
                          ? std::move(createInstallation)
                          : AppHotkeyEventTapCoordinator::sourceInstallation(
                                X11HotkeySource::maker(X11HotkeySource::Mode::grab, displayName))),
                  AppHotkeyMonitorCoordinator::observingMonitor(
                      X11HotkeySource::maker(X11HotkeySource::Mode::observe, displayName)),
                  {},
                  AppHotkeyMonitorCoordinator::repeatingTimer(clock_),
                  AppHotkeyEventTapCoordinator::defaultMaxInstallationRetries,
              },
              HotkeyService::Operations{
                  .postToMain = {},
                  .executeShortcut =
                      [this](const AppHotkeyShortcutRoutingCoordinator::Match& match) {
                          // Appended to the same list as the recording operations, so a test can
                          // check their order relative to each other.
                          calls.append(describe(match));
                      },
                  .sendError = [this](const QString& message) { notifications.append(message); },
                  .currentChords = {},
                  .accessibilityTrusted = {},
                  .inputMonitoringGranted = {},
              },
              defaults_, interaction_, clock_) {}

    // Tears the service down while the members its callbacks use are still alive.
    ~GlobalHotkeyStack() { service_.tearDown(); }

    dantrel::test::ManualClock& clock() { return clock_; }
    UserDefaultsStore& defaults() { return *defaults_; }
    HotkeyService& service() { return service_; }
    const AppHotkeyInteractionCoordinator& interaction() const { return interaction_; }
    bool recording() const { return recording_; }
    int attempts() const { return *attempts_; }

    // As the settings do when the hotkey's behaviour is chosen.
    void setBehavior(HotkeyInteractionBehavior behavior) { interaction_.refresh(behavior); }

    // As the recording-state subscriber does: the flags and the grabs
    // follow the state.
    void setRecording(bool recording) {
        // Set before the service is told, so anything that asks actions_ for the state during the
        // call already sees the new value.
        recording_ = recording;
        service_.recordingStateChanged(recording, recording);
    }

    // As the settings do when a chord is saved.
    void bind(QLatin1StringView storageKey, const QString& name, const ModeShortcut& shortcut) {
        // The stored map is read first and written back whole, so binding a second name under the
        // same key keeps the first. Binding the same name again replaces its chord.
        ModeShortcutMap shortcuts;
        if (const auto data = defaults_->data(QString(storageKey))) {
            shortcuts = decodeModeShortcutMap(*data);
        }
        shortcuts.insert(name, shortcut);
        defaults_->setData(QString(storageKey), encodeModeShortcutMap(shortcuts));
        // The service is told to rebuild its routing, so the new chord counts from the next key
        // event.
        service_.refreshShortcutRoutingCoordinator();
    }

    // Runs what the hotkey thread posted so far: a marker posted now runs
    // after it.
    static void settle() {
        bool reached = false;
        // Queued even when called on the main thread, so the marker takes its place behind events
        // already posted to the application object. A direct call would run at once and prove
        // nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        dantrel::test::runEventLoopUntil([&reached] { return reached; });
    }

    QStringList calls;
    QStringList notifications;

private:
    static QString describe(const AppHotkeyShortcutRoutingCoordinator::Match& match) {
        // The type of the match picks the text: workflow and workspace actions add their raw
        // value, as in "shortcut:home", a QUuid stands for a mode, and whatever is left is command
        // mode.
        return std::visit(
            [](const auto& matched) -> QString {
                using Matched = std::decay_t<decltype(matched)>;
                if constexpr (std::is_same_v<Matched, WorkflowShortcutAction> ||
                              std::is_same_v<Matched, WorkspaceShortcutAction>) {
                    return QStringLiteral("shortcut:") + toRawValue(matched);
                } else if constexpr (std::is_same_v<Matched, QUuid>) {
                    return QStringLiteral("shortcut:mode");
                } else {
                    return QStringLiteral("shortcut:commandMode");
                }
            },
            match);
    }

    AppHotkeyEventTapCoordinator::CreateInstallation
    countAttempts(AppHotkeyEventTapCoordinator::CreateInstallation create) {
        // Holds its own share of the counter and not a pointer to the stack, so the count stays
        // valid for as long as the service keeps the function. The count rises before create runs,
        // so failed installations are included.
        return [create = std::move(create),
                attempts = attempts_](AppHotkeyEventTapCoordinator::EventHandlers handlers,
                                      std::vector<GlobalHotkeyChord> chords) {
            ++*attempts;
            return create(std::move(handlers), std::move(chords));
        };
    }

    void record(const char* call, bool recordingAfter) {
        // Logged before the state changes, so the operation precedes anything the change itself
        // adds to calls.
        calls.append(QString::fromLatin1(call));
        setRecording(recordingAfter);
    }

    // Members are built in this order and the constructor relies on it: the folder before the
    // defaults file inside it, the clock and the attempt counter before the service that receives
    // them. Destruction runs in reverse, so service_ goes first.
    QTemporaryDir folder_;
    dantrel::test::ManualClock clock_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    bool recording_ = false;
    std::shared_ptr<int> attempts_ = std::make_shared<int>(0);
    RecordedRecordingActions actions_;
    AppHotkeyInteractionCoordinator interaction_;
    HotkeyService service_;
};

} // namespace velmora::test
