#pragma once

#include "SettingsSectionRegistry.h"

// The sections of the application's settings pages: the one place where a
// section view is registered under its name, one line per section.
namespace velmora::SettingsSectionCatalog {

// Built once, on the main thread.
const SettingsSectionRegistry& standard();
// A new registry holding the standard sections (tests add or replace some).
SettingsSectionRegistry makeStandard();

} // namespace velmora::SettingsSectionCatalog
