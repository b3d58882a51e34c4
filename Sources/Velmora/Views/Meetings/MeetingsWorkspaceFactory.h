#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class AppState;
struct NavigationEnvironment;
struct WorkspaceServices;

// The Meetings workspace of the running application, anew for each visit
// of the tab: the meeting store, capture session, library and shortcuts of
// `services`, its runs transcribing with `appState`'s file backend (no run
// starts without one). A staged "meeting" screenshot run shows the sample
// meeting, selected, in a library kept in memory.
std::function<std::unique_ptr<QWidget>(const NavigationEnvironment&)>
makeMeetingsWorkspaceFactory(AppState* appState, const WorkspaceServices& services);

} // namespace velmora
