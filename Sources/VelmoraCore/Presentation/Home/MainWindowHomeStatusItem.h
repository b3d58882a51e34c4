#pragma once

#include "VelmoraCore/Presentation/Home/MainWindowTone.h"

#include <QString>

namespace velmora {

// One readiness card of the Dictation home ("Microphone: Allowed"). The
// title identifies it within its list.
struct MainWindowHomeStatusItem {
    QString title;
    QString value;
    // A symbol-set name.
    QString iconName;
    MainWindowTone tone = MainWindowTone::primary;

    bool operator==(const MainWindowHomeStatusItem&) const = default;
};

} // namespace velmora
