#pragma once

#include "Models/AppStateHarness.h"
#include "Velmora/App/AppDelegate.h"

#include <functional>
#include <memory>

namespace velmora::test {

// The shell over a harness's application state, launched: the harness's
// defaults, clock, model manager and accounts, motion reduced, and the
// program's own shared defaults left alone.
inline std::unique_ptr<AppDelegate> launchAppDelegate(AppStateHarness& harness,
                                                      WatchFolderManager& watchFolder,
                                                      UpdateManager& updates,
                                                      std::function<void()> exit) {
    AppDelegate::Environment environment;
    environment.defaults = harness.defaults;
    environment.clock = &harness.clock;
    environment.makeAppState = [&harness] {
        harness.makeState();
        return std::move(harness.state);
    };
    environment.modelManager = harness.modelManager.get();
    environment.accountManager = harness.accounts.get();
    environment.watchFolder = &watchFolder;
    environment.updateManager = &updates;
    environment.exit = std::move(exit);
    environment.reduceMotionEnabled = [] {
        return true;
    };
    environment.configureSharedDefaults = false;
    auto delegate = std::make_unique<AppDelegate>(std::move(environment));
    delegate->applicationDidFinishLaunching();
    return delegate;
}

} // namespace velmora::test
