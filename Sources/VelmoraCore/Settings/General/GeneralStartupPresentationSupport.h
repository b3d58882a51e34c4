#pragma once

#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"

#include <QString>

// The words of the General page's start-up settings.
namespace velmora::GeneralStartupPresentationSupport {

// "Control how Dantrel appears when your computer starts up.", followed by
// the entry-point policy's footnote when it has one.
QString footer(const AppEntryPointPolicy& policy);

} // namespace velmora::GeneralStartupPresentationSupport
