#pragma once

#include "VelmoraCore/Presentation/AppStatusTone.h"

#include <QString>

namespace velmora {

// A status badge: its label, tone and symbol (a symbol-set name such as
// "waveform").
struct AppStatusPresentation {
    QString label;
    AppStatusTone tone = AppStatusTone::neutral;
    QString symbol;

    bool operator==(const AppStatusPresentation&) const = default;
};

} // namespace velmora
