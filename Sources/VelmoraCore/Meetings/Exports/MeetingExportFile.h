#pragma once

#include <QString>

#include <filesystem>
#include <optional>

// Writing a rendered meeting export to the place the user chose.
namespace velmora::MeetingExportFile {

// Writes `content` to `location` as UTF-8, atomically: a temporary file
// beside it replaces the target only once it is whole, so a failed write
// leaves any earlier file untouched. Answers what kept it from being
// written, or none once it is.
std::optional<QString> write(const QString& content, const std::filesystem::path& location);

} // namespace velmora::MeetingExportFile
