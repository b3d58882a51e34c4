#pragma once

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <memory>
#include <utility>
#include <vector>

namespace velmora::test {

// The insertion's operations over pasteboard on the X display of $DISPLAY,
// as the program has them on an X11 session: XTest keystrokes and the
// window manager's activation.
inline TextInsertionService::Operations
x11InsertionOperations(std::shared_ptr<Pasteboard> pasteboard) {
    return TextInsertionService::operationsFor(
        std::move(pasteboard),
        std::make_shared<KeystrokeRoadChooser>(
            std::vector<std::shared_ptr<KeystrokeRoad>>{std::make_shared<X11KeystrokeRoad>()}),
        std::make_shared<X11TargetWindows>());
}

} // namespace velmora::test
