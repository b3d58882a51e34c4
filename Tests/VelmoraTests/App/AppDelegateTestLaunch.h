#pragma once

#include "Models/AppStateHarness.h"
#include "Velmora/App/AppDelegate.h"
#include "Velmora/App/ApplicationServices.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {

// A launched shell and the services it was built over; the shell goes
// first.
class LaunchedAppDelegate {
public:
    LaunchedAppDelegate() = default;
    LaunchedAppDelegate(std::unique_ptr<ApplicationServices> services,
                        std::unique_ptr<AppDelegate> delegate)
        : services_(std::move(services)), delegate_(std::move(delegate)) {}
    LaunchedAppDelegate(LaunchedAppDelegate&&) = default;
    LaunchedAppDelegate& operator=(LaunchedAppDelegate&& other) noexcept {
        reset();
        services_ = std::move(other.services_);
        delegate_ = std::move(other.delegate_);
        return *this;
    }
    ~LaunchedAppDelegate() { reset(); }

    AppDelegate* operator->() const { return delegate_.get(); }
    AppDelegate& operator*() const { return *delegate_; }
    AppDelegate* get() const { return delegate_.get(); }
    ApplicationServices& services() const { return *services_; }
    void reset() {
        delegate_.reset();
        services_.reset();
    }

private:
    std::unique_ptr<ApplicationServices> services_;
    std::unique_ptr<AppDelegate> delegate_;
};

// The shell over a harness's application state, launched: the harness's
// defaults, clock, model manager, accounts and meeting capture, motion
// reduced, the program's own shared defaults left alone, and the hotkey's
// roads as given (this session's when absent).
inline LaunchedAppDelegate
launchAppDelegate(AppStateHarness& harness, WatchFolderManager& watchFolder, UpdateManager& updates,
                  std::function<void()> exit,
                  std::optional<HotkeyRoads::Environment> hotkeyRoads = std::nullopt) {
    ApplicationServices::Environment environment;
    environment.defaults = harness.defaults;
    environment.clock = &harness.clock;
    environment.makeAppState = [&harness] {
        harness.makeState();
        return std::move(harness.state);
    };
    environment.modelManager = harness.modelManager.get();
    environment.accountManager = harness.accounts.get();
    environment.meetingCapture = harness.meetingCapture.get();
    environment.watchFolder = &watchFolder;
    environment.updateManager = &updates;
    environment.reduceMotionEnabled = [] {
        return true;
    };
    environment.configureSharedDefaults = false;
    environment.hotkeyRoads = std::move(hotkeyRoads);
    auto services = std::make_unique<ApplicationServices>(std::move(environment));
    AppDelegate::Environment shell;
    shell.exit = std::move(exit);
    auto delegate = std::make_unique<AppDelegate>(*services, std::move(shell));
    delegate->applicationDidFinishLaunching();
    return LaunchedAppDelegate(std::move(services), std::move(delegate));
}

} // namespace velmora::test
