#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class AppState;
struct NavigationEnvironment;

// The Meetings workspace of the running application, anew for each visit
// of the tab: the shared meeting store, capture session, library and
// shortcuts, its runs transcribing with `appState`'s file backend (no run
// starts without one). A staged "meeting" screenshot run shows the sample
// meeting, selected, in a library kept in memory.
std::function<std::unique_ptr<QWidget>(const NavigationEnvironment&)>
makeMeetingsWorkspaceFactory(AppState* appState);

} // namespace velmora
