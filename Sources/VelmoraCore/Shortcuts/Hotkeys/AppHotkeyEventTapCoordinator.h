#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyRoad.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

class HotkeySource;

// Owns the global hotkey's installation: a started HotkeySource (the X11 key
// grabs, or the compositor's key binding) that sees every press of the
// chords in whatever application is in front. Creating it fails while the
// source cannot start (another client holds one of the chords, no X
// display); the caller retries and falls back to monitors. Every platform
// call is an injected operation whose default makes the real one, so the
// logic runs without a display in tests.
class AppHotkeyEventTapCoordinator {
public:
    // The handlers the installation calls on its own thread; they answer
    // at once.
    struct EventHandlers {
        // True swallows the press.
        std::function<bool(quint16 keyCode, quint64 flags, bool isRepeat)> handleHotkeyDown;
        std::function<bool(quint16 keyCode, quint64 flags)> handleHotkeyUp;
        std::function<void(quint16 keyCode, quint64 flags)> handleFlagsChanged;
        // A key that is not grabbed went down.
        std::function<void(quint16 keyCode, quint64 flags)> handleRegularKeyObserved;
    };

    // One running installation.
    class Installation {
    public:
        virtual ~Installation() = default;
        // Every chord it should hold is held.
        virtual bool isEnabled() const = 0;
        // Takes every grab again.
        virtual void reenable() = 0;
        virtual void setChords(std::vector<GlobalHotkeyChord> chords) = 0;
        // Releases the grabs while a chord is being captured.
        virtual void setSuspended(bool suspended) = 0;
    };

    using CreateInstallation = std::function<std::shared_ptr<Installation>(
        EventHandlers handlers, std::vector<GlobalHotkeyChord> chords)>;
    // A source, not yet started; none when there is none to be had.
    using MakeSource = std::function<std::shared_ptr<HotkeySource>()>;

    static constexpr int defaultMaxInstallationRetries = 5;

    // Default: key grabs on the display named by displayName ($DISPLAY when
    // empty).
    static CreateInstallation x11Installation(const QString& displayName = {});
    // Starts the source makeSource gives with the handlers as its listener;
    // the installation stops it when it goes.
    static CreateInstallation sourceInstallation(MakeSource makeSource);

    explicit AppHotkeyEventTapCoordinator(
        int maxInstallationRetries = defaultMaxInstallationRetries,
        CreateInstallation createInstallation = x11Installation());

    int maxInstallationRetries() const { return maxInstallationRetries_; }
    int installationRetryCount() const { return installationRetryCount_; }
    void setInstallationRetryCount(int count) { installationRetryCount_ = count; }

    // Creates and starts the installation with the handlers; false when it
    // cannot be created.
    bool installTap(EventHandlers handlers, std::vector<GlobalHotkeyChord> chords);
    // Stops and forgets the installation and the handlers.
    void tearDown();
    bool hasInstallation() const;
    // None when nothing is installed.
    std::optional<bool> tapIsEnabled() const;
    void reenableTap();
    // The chords the installation holds from now on; nothing when none is
    // installed.
    void updateChords(std::vector<GlobalHotkeyChord> chords);
    void setSuspended(bool suspended);

private:
    std::shared_ptr<Installation> currentInstallation() const;

    const int maxInstallationRetries_;
    const CreateInstallation createInstallation_;
    mutable std::mutex stateLock_;
    std::shared_ptr<Installation> installation_;
    std::optional<EventHandlers> handlers_;
    int installationRetryCount_ = 0;
};

} // namespace velmora
