#pragma once

#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Support/FileOperations.h"

// Measuring the disk space the application's data takes.
namespace velmora::DataManagementSupport {

// The store family's file sizes, and the visible regular files under the
// meetings, retained-recordings and models folders (hidden files and
// folders skipped, links not followed). Missing or unreadable items count 0;
// never fails.
VelmoraDataUsageSnapshot makeUsageSnapshot(const VelmoraDataLocations& locations,
                                           const FileOperations& fileOperations);

} // namespace velmora::DataManagementSupport
