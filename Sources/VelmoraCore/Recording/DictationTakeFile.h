#pragma once

#include <QDateTime>

#include <filesystem>
#include <optional>
#include <string>

// The temporary file a dictation's take is recorded into:
// "velmora_<seconds>_<UUID>.wav" in the temporary folder, the seconds since
// the epoch when the take began and a fresh upper-case UUID. The dictation
// hands the file on and deletes it once the take is in the library; a file of
// that name found at launch is a take the program died with. Beside it, a
// program that ends because its display closed leaves an empty file of the
// take's name with ".display-closed" added, so the next launch can say so;
// a take without one ended for a reason the program did not learn.
namespace velmora::DictationTakeFile {

// The folder takes are recorded in: the system's temporary folder.
std::filesystem::path folder();

// A new take's file in folder, named for the moment the take begins.
std::filesystem::path newPath(const std::filesystem::path& folder, const QDateTime& begins);

// When the take of that file name began (to the second, UTC); none for a name
// that is no take's (case-sensitive, the UUID in either case).
std::optional<QDateTime> beganAt(const std::string& fileName);
inline bool isTakeName(const std::string& fileName) {
    return beganAt(fileName).has_value();
}

// The note beside take that the display closed while it was recorded.
std::filesystem::path displayClosedNote(const std::filesystem::path& take);
// Leaves that note, on the way out of a dying program: plain system calls,
// nothing allocated but the name; a note that cannot be made is left out.
void noteDisplayClosed(const std::filesystem::path& take) noexcept;
// Whether the note is there: a file of this user's own, no link.
bool displayClosedDuring(const std::filesystem::path& take);
// Removes the note, once the take it is about is gone.
void forgetDisplayClosed(const std::filesystem::path& take);

} // namespace velmora::DictationTakeFile
