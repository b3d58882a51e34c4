#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"
#include "VelmoraCore/Contracts/Insertion/FocusedElementContent.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The desktop's side of context capture: what the window system and the
// accessibility interface answer. The live context source keeps the rules;
// this keeps the system calls. Every call that waits on another application
// gives up after a short time and answers none.
class AccessibilityContextSystem {
public:
    AccessibilityContextSystem() = default;
    virtual ~AccessibilityContextSystem() = default;
    AccessibilityContextSystem(const AccessibilityContextSystem&) = delete;
    AccessibilityContextSystem& operator=(const AccessibilityContextSystem&) = delete;

    // Whether the program may work with other applications' windows (on
    // Linux: an X display that offers synthetic input).
    virtual bool isAccessibilityTrusted() = 0;
    virtual std::optional<ActiveWindowInfo> activeWindow() = 0;
    // The focused element of the application running as this process; none
    // when the application exposes no accessibility tree or has no focus.
    virtual std::optional<FocusedElementContent> focusedElement(qint32 processIdentifier) = 0;
    // The text last selected anywhere on the desktop.
    virtual std::optional<QString> selectedText() = 0;
};

} // namespace velmora
