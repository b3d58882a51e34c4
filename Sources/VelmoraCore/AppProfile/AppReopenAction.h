#pragma once

namespace velmora {

// What to do when the user reopens the running application.
enum class AppReopenAction {
    showMainWindow,
    keepCurrentWindows,
};

} // namespace velmora
