#pragma once

#include "VelmoraCore/Presentation/AppStatusTone.h"
#include "VelmoraCore/Presentation/Home/MainWindowTone.h"

#include <QColor>

// The token colour each tone of the Dictation home is painted with.
namespace velmora::HomeToneColor {

// primary, success, warning and error: the token of the same name.
const QColor& color(MainWindowTone tone);
// neutral: tertiary text; active: primary; processing: processing blue;
// attention: warning; success: success.
const QColor& color(AppStatusTone tone);

} // namespace velmora::HomeToneColor
