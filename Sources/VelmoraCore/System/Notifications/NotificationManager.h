#pragma once

#include "VelmoraCore/Contracts/Notifications/DesktopNotifier.h"
#include "VelmoraCore/Contracts/Notifications/NotificationResponse.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/DesktopKind.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Feedback outside the windows, through the desktop's notification service:
// the completion notice (with an optional preview of the transcript), error
// notices, and the Accessibility nudge that says the text was only copied
// and offers to open the Accessibility settings. A new nudge replaces one
// still on screen; completion and error notices pile up.
//
// Nothing is posted while "notificationsEnabled" holds false, and a process
// that may not use notifications (see NotificationAuthorizationEnvironment)
// never talks to the service at all. Settings are read at each call. Main
// thread only.
class NotificationManager final : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView accessibilityNudgeIdentifier{"accessibility-insert-nudge"};
    static constexpr QLatin1StringView openAccessibilitySettingsActionIdentifier{
        "open-accessibility-settings"};

    // The program's manager over the standard settings and the session's
    // notification service; the nudge's action opens the Accessibility
    // settings through the shared permissions manager.
    static NotificationManager& shared();

    // openAccessibilitySettings: what the nudge's action does; run from the
    // event loop. Throws std::invalid_argument when it is empty.
    // Posts through notifier (the composition root hands in the desktop's);
    // without one nothing is posted, as for a process that may not use
    // notifications.
    NotificationManager(std::shared_ptr<UserDefaultsStore> defaults,
                        std::unique_ptr<DesktopNotifier> notifier,
                        std::function<void()> openAccessibilitySettings, QObject* parent = nullptr);
    ~NotificationManager() override;

    // Checks that the notification service answers, and logs the outcome.
    void requestPermission();
    // Posts the completion notice and returns its identifier; none when
    // nothing was posted. preview: the transcript's final text.
    // deliveryNote: when the text was only left on the clipboard, what the
    // user is told about it; it leads the body. replacing: the identifier of
    // an earlier completion notice this one takes the place of (a paste
    // that turned out a copy). interruptionNote: what the user is told
    // about a take cut short; the notice then carries the program's name
    // as its title and the note leads the body.
    std::optional<QString>
    sendTranscriptionComplete(const QString& preview,
                              const std::optional<QString>& deliveryNote = std::nullopt,
                              const std::optional<QString>& replacing = std::nullopt,
                              const std::optional<QString>& interruptionNote = std::nullopt);
    // message: the notice's body, shown unchanged.
    void sendError(const QString& message);
    void sendAccessibilityInsertNudge();
    // The main window closed while no system tray shows the icon: the program
    // keeps running, and this says how to reach it (with the hotkey only
    // where it is known to reach the program).
    void sendStillRunningWithoutTray(bool hotkeyReaches = true);
    // The first paste into another application on this desktop waits for
    // the desktop's permission: this says the desktop is about to ask, and
    // on GNOME what its dialog needs (it opens with remote interaction off
    // and its Share button greyed).
    void sendDesktopWillAskToType(DesktopKind desktop);
    // What that notice says on the desktop.
    static QString desktopWillAskToTypeMessage(DesktopKind desktop);

    // The nudge's "Open Settings" action, or a click on the nudge itself.
    static bool opensAccessibilitySettings(const NotificationResponse& response);

private:
    bool notificationsEnabled() const;
    bool mayPost() const;
    void handleResponse(const NotificationResponse& response);

    std::shared_ptr<UserDefaultsStore> defaults_;
    // None when this process may not use notifications.
    std::unique_ptr<DesktopNotifier> notifier_;
    std::function<void()> openAccessibilitySettings_;
};

} // namespace velmora
