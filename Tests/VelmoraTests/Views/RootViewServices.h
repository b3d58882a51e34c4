#pragma once

#include "Velmora/App/ApplicationServices.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Environment/WorkspaceServices.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

// The views' services of a composition root of the program's own, over a
// settings file in a folder of its own and without an application state,
// for tests that build a view the way the program does without building the
// program's shell.
class RootViewServices {
public:
    RootViewServices() {
        ApplicationServices::Environment environment;
        environment.defaults =
            std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("settings.json")));
        environment.makeAppState = [] {
            return std::unique_ptr<AppState>();
        };
        environment.reduceMotionEnabled = [] {
            return true;
        };
        environment.configureSharedDefaults = false;
        root_ = std::make_unique<ApplicationServices>(std::move(environment));
    }

    const ViewServices& views() const { return root_->viewServices(); }
    // The workspaces' services over the root's and this session's desktop.
    WorkspaceServices workspaceServices() const { return root_->workspaceServices(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<ApplicationServices> root_;
};

} // namespace velmora::test
