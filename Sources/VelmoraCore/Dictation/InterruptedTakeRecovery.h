#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace velmora {

class RetainedRecordingStore;
class TranscriptionHistoryManager;

// Puts into the library the dictation takes a program that died while
// recording left in the temporary folder (the display went away, the process
// was killed, a quit nobody was asked about): run at launch, before the
// temporary folder is cleaned up.
//
// A take (DictationTakeFile's name, a regular file of this user, no link) that
// no writer still has open is read as a WAVE file without trusting its
// header; a header that declares other than the frames the file holds is
// repaired first. The audio is kept the way a failed dictation keeps its own
// (a copy in the retained recordings) and the library gains a failed record
// of it, dated when the take began, with the take's length and what ended
// it: displayClosedMessage when the program noted beside the take that its
// display closed, else stoppedMessage. It offers Retry like any failed take;
// the temporary file and its note then go. A take without a single frame is
// deleted. A take that cannot be read as audio, repaired, kept or recorded
// stays where it is, for a later launch.
// Main thread only (the library's thread).
namespace InterruptedTakeRecovery {

// The program noted that its display closed during the take.
extern const QString displayClosedMessage;
// Nothing says why the program ended.
extern const QString stoppedMessage;

struct Services {
    TranscriptionHistoryManager& history;
    RetainedRecordingStore& retainedRecordings;
};

// What a recovered take's record names, as a failed dictation's record does:
// the engine and model selected now and the active mode.
struct RecordNames {
    QString backend;
    std::optional<QString> modelName;
    std::optional<QString> modeName;
};

struct Outcome {
    // Takes now in the library.
    int recovered = 0;
    // Takes without audio, deleted.
    int discarded = 0;
    // Takes left in the folder: still being written, or not recoverable now.
    int left = 0;

    bool operator==(const Outcome&) const = default;
};

// Recovers the takes lying directly in folder. Never throws.
Outcome recoverTakes(const std::filesystem::path& folder, const Services& services,
                     const RecordNames& names);

} // namespace InterruptedTakeRecovery
} // namespace velmora
