#pragma once

#include <QColor>

#include <array>

namespace velmora {

// The tone of a meetings badge or status text; each is drawn in one colour
// of the palette.
enum class MeetingsWorkspaceTone {
    accent,
    success,
    warning,
    processing,
    tertiary,
};

inline constexpr std::array allMeetingsWorkspaceTones{
    MeetingsWorkspaceTone::accent,   MeetingsWorkspaceTone::success,
    MeetingsWorkspaceTone::warning,  MeetingsWorkspaceTone::processing,
    MeetingsWorkspaceTone::tertiary,
};

// accent, success, warning, processing blue or tertiary text.
QColor color(MeetingsWorkspaceTone tone);

} // namespace velmora
