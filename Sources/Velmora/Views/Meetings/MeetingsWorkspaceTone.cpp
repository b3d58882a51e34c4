/*
 * Maps each tone to one palette colour, asking the palette again at every call instead of storing
 * the result.
 */
#include "MeetingsWorkspaceTone.h"

#include "Velmora/Design/VLColor.h"

namespace velmora {

QColor color(MeetingsWorkspaceTone tone) {
    switch (tone) {
    case MeetingsWorkspaceTone::accent:
        return VLColor::accent();
    case MeetingsWorkspaceTone::success:
        return VLColor::success();
    case MeetingsWorkspaceTone::warning:
        return VLColor::warning();
    case MeetingsWorkspaceTone::processing:
        return VLColor::processingBlue();
    case MeetingsWorkspaceTone::tertiary:
        return VLColor::textTertiary();
    }
    // All five tones return above, so a new one needs its own case before it may be passed in.
    Q_UNREACHABLE();
    return VLColor::textTertiary();
}

} // namespace velmora
