#pragma once

#include "FileOperations.h"

#include <QtGlobal>

#include <filesystem>

// How much space the files under a folder take.
namespace velmora::FolderSize {

// The sum of the sizes of the regular files found by walking the folder
// recursively. Hidden entries (names beginning with a full stop) are skipped
// with everything inside them; links are neither followed nor counted, and
// folders and special files add nothing. Entries whose attributes cannot be
// read, and folders that cannot be listed, count 0; never fails.
qint64 visibleRegularFileBytes(const std::filesystem::path& folder,
                               const FileOperations& fileOperations);

} // namespace velmora::FolderSize
