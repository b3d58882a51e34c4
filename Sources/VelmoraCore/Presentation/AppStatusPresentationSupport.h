#pragma once

#include "VelmoraCore/Presentation/AppStatusPresentation.h"
#include "VelmoraCore/Presentation/CaptureActivity.h"

// The status badge of the main window and the menu bar.
namespace velmora::AppStatusPresentationSupport {

// The badge for a capture phase; needsAttention matters only when idle.
AppStatusPresentation status(CaptureActivity activity, bool needsAttention);

} // namespace velmora::AppStatusPresentationSupport
