#pragma once

#include "VelmoraCore/Presentation/Home/MainWindowTone.h"

#include <QString>

namespace velmora {

// What the large record button of the Dictation home says and how it is
// coloured.
struct MainWindowRecordButtonPresentation {
    // The headline, also read out as the button's name.
    QString title;
    QString subtitle;
    // A symbol-set name shown at the button's leading edge.
    QString symbolName;
    // The tooltip.
    QString helpText;
    // The symbol's and the outline's colour.
    MainWindowTone tone = MainWindowTone::primary;

    bool operator==(const MainWindowRecordButtonPresentation&) const = default;
};

} // namespace velmora
