#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

// The key grabs of the global hotkey: one installation of a key source at
// a time, started with the handlers that decide about each key, and the
// count of failed installations since the last success or reset (the
// caller's retries stop at maxInstallationRetries()). Main thread; the
// handlers run on the source's thread.
class AppHotkeyEventTapCoordinator {
public:
    // The handlers an installation calls on its source's thread; they answer
    // at once.
    struct EventHandlers {
        // True swallows the press.
        std::function<bool(quint16 keyCode, quint64 flags, bool isRepeat)> handleHotkeyDown;
        std::function<bool(quint16 keyCode, quint64 flags)> handleHotkeyUp;
        std::function<void(quint16 keyCode, quint64 flags)> handleFlagsChanged;
        // A key that is not grabbed went down.
        std::function<void(quint16 keyCode, quint64 flags)> handleRegularKeyObserved;
    };

    // One running installation of a source.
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

    // An installation started with the handlers and chords; none when it
    // cannot be had now.
    using CreateInstallation = std::function<std::shared_ptr<Installation>(
        EventHandlers handlers, std::vector<GlobalHotkeyChord> chords)>;

    static constexpr int defaultMaxInstallationRetries = 5;

    // Starts the source makeSource gives with the handlers as its listener;
    // the installation stops it when it goes.
    static CreateInstallation sourceInstallation(MakeHotkeySource makeSource);

    // Without createInstallation nothing is ever installed.
    AppHotkeyEventTapCoordinator(int maxInstallationRetries, CreateInstallation createInstallation);
    ~AppHotkeyEventTapCoordinator();
    AppHotkeyEventTapCoordinator(const AppHotkeyEventTapCoordinator&) = delete;
    AppHotkeyEventTapCoordinator& operator=(const AppHotkeyEventTapCoordinator&) = delete;

    // Installs the grabs of `chords` with the handlers, in place of any
    // earlier installation; false when they cannot be had now.
    bool installTap(EventHandlers handlers, std::vector<GlobalHotkeyChord> chords);
    // Stops and forgets the installation.
    void tearDown();
    bool hasInstallation() const;
    // None when nothing is installed.
    std::optional<bool> tapIsEnabled() const;
    void reenableTap();
    // The grabs follow the chords, or pause while a chord is captured; no
    // effect while nothing is installed.
    void setChords(std::vector<GlobalHotkeyChord> chords);
    void setSuspended(bool suspended);

    int maxInstallationRetries() const { return maxInstallationRetries_; }
    int installationRetryCount() const { return installationRetryCount_; }
    void resetInstallationRetryCount() { installationRetryCount_ = 0; }
    // Counts one more failed installation; answers the new count.
    int countFailedInstallation() { return ++installationRetryCount_; }

private:
    std::shared_ptr<Installation> currentInstallation() const;

    const CreateInstallation createInstallation_;
    const int maxInstallationRetries_;
    // Guards the installation, which the source's thread never touches.
    mutable std::mutex stateLock_;
    std::shared_ptr<Installation> installation_;
    int installationRetryCount_ = 0;
};

} // namespace velmora
