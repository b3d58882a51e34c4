#pragma once

#include <functional>

class QWidget;

namespace velmora {

// The window a message box of the program belongs to, as the composition
// root picks it when the box opens.
struct MessageBoxOwner {
    // The window it opens centred over and stays in front of; none centres
    // it on the screen. Not owned: the box outlives it safely.
    QWidget* window = nullptr;
    // Called on the box before it is shown (its taskbar state: it has no
    // entry of its own).
    std::function<void(QWidget&)> prepareWindow = {};
};

} // namespace velmora
