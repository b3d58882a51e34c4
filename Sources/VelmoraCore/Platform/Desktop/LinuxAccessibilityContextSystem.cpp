/*
 * Answers questions about the user's current context by trying the program's own or X11 sources
 * first and falling back where there is another source. The X11 reads share the connection from
 * display(), which is opened on first use and replaced once it is no longer open. The focused
 * element goes through a separate reader that needs no X display.
 */
#include "LinuxAccessibilityContextSystem.h"

#include "AtSpiFocusedElementReader.h"
#include "VelmoraCore/Platform/X11/X11ActiveWindowReader.h"
#include "VelmoraCore/Platform/X11/X11Display.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilities.h"
#include "VelmoraCore/Platform/X11/X11SelectionReader.h"

#include <utility>

namespace velmora {

LinuxAccessibilityContextSystem::LinuxAccessibilityContextSystem(
    QString displayName, NativeActiveWindowReader nativeActiveWindow, OwnClipboards ownClipboards)
    : displayName_(std::move(displayName))
    , nativeActiveWindow_(std::move(nativeActiveWindow))
    , ownClipboards_(std::move(ownClipboards))
    , focusedElementReader_(std::make_unique<AtSpiFocusedElementReader>(accessibilityTimeLimit)) {}

LinuxAccessibilityContextSystem::~LinuxAccessibilityContextSystem() = default;

X11Display& LinuxAccessibilityContextSystem::display() {
    if (!display_ || !display_->isOpen()) {
        display_ = std::make_unique<X11Display>(displayName_);
        // The capabilities were asked on the old connection, so they are dropped with it and asked
        // again at the next trust check.
        capabilities_.reset();
    }
    return *display_;
}

bool LinuxAccessibilityContextSystem::isAccessibilityTrusted() {
    X11Display& connection = display();
    if (!capabilities_) {
        capabilities_ =
            std::make_unique<X11InputCapabilities>(X11InputCapabilities::of(connection));
    }
    return capabilities_->canSynthesizeInput();
}

std::optional<ActiveWindowInfo> LinuxAccessibilityContextSystem::activeWindow() {
    if (std::optional<ActiveWindowInfo> window = X11ActiveWindowReader::read(display())) {
        return window;
    }
    // An empty std::function throws when called, so a missing reader counts as no window.
    return nativeActiveWindow_ ? nativeActiveWindow_() : std::nullopt;
}

std::optional<FocusedElementContent>
LinuxAccessibilityContextSystem::focusedElement(qint32 processIdentifier) {
    return focusedElementReader_->read(processIdentifier);
}

std::optional<QString> LinuxAccessibilityContextSystem::selectedText() {
    // The first clipboard that holds the selection decides, even when it returns no text; null
    // entries are passed over.
    for (const std::shared_ptr<const Pasteboard>& clipboard : ownClipboards_) {
        if (clipboard && clipboard->holdsPrimarySelection()) {
            return clipboard->primarySelection();
        }
    }
    return X11SelectionReader::readPrimaryText(selectionTimeLimit, display());
}

} // namespace velmora
