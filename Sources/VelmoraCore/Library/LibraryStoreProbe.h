#pragma once

#include "VelmoraCore/Library/TranscriptionRecordListEntry.h"

#include <QList>

#include <filesystem>

// The check a saved library store must pass before the program writes to
// it. The file's header must be SQLite's, the file, its companions and their
// folder writable by this process, its layout version one this program
// knows, its tables those of that version, and both tables must read to the
// end with every page they load intact (a page whose cells overrun it or
// overlap fails as "database disk image is malformed"). The check reads through a read-only
// connection; when it fails, the "-wal" and "-shm" files that connection made are removed again, so
// a damaged store is left exactly as it was found.
namespace velmora::LibraryStoreProbe {

struct Result {
    // PRAGMA user_version of the file; 0 for a missing or empty file.
    int storeVersion = 0;
    // The list entry of every transcription record, newest first, when the
    // file is at the current layout version; empty otherwise.
    QList<TranscriptionRecordListEntry> entries;
};

// Checks the store at file; a missing file passes as an empty store.
// Throws PlatformError with a description of what is wrong.
Result probe(const std::filesystem::path& file);

} // namespace velmora::LibraryStoreProbe
