#pragma once

#include "VelmoraCore/Support/FileOperations.h"

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>

// Removes converted imports and other temporary recordings ("velmora_…"
// ".wav") that a crash or a forced quit left in the temporary folder, but
// never a dictation's take (DictationTakeFile): a take left behind holds audio
// the library has no record of, and the launch's InterruptedTakeRecovery,
// which runs first, takes it in or leaves it for a later launch. Stateless;
// usable from any thread.
namespace velmora::TempFileCleanup {

using Now = std::function<QDateTime()>;

// Deletes the folder's direct, visible entries whose name begins with
// "velmora_" and ends with ".wav" (both case-sensitive) but is no dictation
// take's, and whose creation date (birth time, else modification time) lies
// at least minAge seconds before the start of the run; entries without a
// readable date stay. A matching link is removed itself, never followed; a
// matching folder goes like a file. Returns how many were deleted; never
// throws (an unlistable folder gives 0, a failed deletion is logged and not
// counted). now gives the start of the run (the current time when empty).
int cleanupStaleTempFiles(const std::filesystem::path& folder, double minAge,
                          const std::shared_ptr<FileOperations>& fileOperations,
                          const Now& now = {});

} // namespace velmora::TempFileCleanup
