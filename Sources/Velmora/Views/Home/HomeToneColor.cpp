/*
 * Maps the two tone enums to shared design colours, returned by reference and so not copied here.
 */
#include "HomeToneColor.h"

#include "Velmora/Design/VLColor.h"

namespace velmora::HomeToneColor {

const QColor& color(MainWindowTone tone) {
    switch (tone) {
    case MainWindowTone::primary:
        return VLColor::primary();
    case MainWindowTone::success:
        return VLColor::success();
    case MainWindowTone::warning:
        return VLColor::warning();
    case MainWindowTone::error:
        // Leaves the switch for the final return, which also gives a value outside the enum a
        // colour.
        break;
    }
    return VLColor::error();
}

const QColor& color(AppStatusTone tone) {
    switch (tone) {
    case AppStatusTone::neutral:
        return VLColor::textTertiary();
    case AppStatusTone::active:
        return VLColor::primary();
    case AppStatusTone::processing:
        return VLColor::processingBlue();
    case AppStatusTone::attention:
        return VLColor::warning();
    case AppStatusTone::success:
        // Same shape as above: success doubles as the fallback.
        break;
    }
    return VLColor::success();
}

} // namespace velmora::HomeToneColor
