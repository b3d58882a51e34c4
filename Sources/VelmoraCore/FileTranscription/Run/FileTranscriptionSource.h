#pragma once

namespace velmora {

// Where a file job comes from.
enum class FileTranscriptionSource {
    // The open panel of the import shortcut or the Transcripts header, or
    // the transcribe URL action.
    manualImport = 0,
    // A file found in the watched folder.
    watchFolder = 1,
};

} // namespace velmora
