#pragma once

#include "VelmoraCore/Support/FileOperations.h"

#include <QList>

#include <filesystem>
#include <memory>

namespace velmora {

// Where the application keeps its durable data. The application-support
// folder is $XDG_DATA_HOME/com.dantrel.direct; the library store and the
// recovery backups lie directly in it, the rest in its "Dantrel" folder
// ("Velmora" while a failed move leaves an older installation's data under
// that name), the Whisper models too: the one folder the model manager
// reads, the settings open and the storage figures measure.
struct VelmoraDataLocations {
    std::filesystem::path applicationSupportDirectory;
    std::filesystem::path velmoraDirectory;
    // applicationSupportDirectory/VelmoraHistory.store
    std::filesystem::path historyStoreURL;
    std::filesystem::path meetingsDirectory;
    std::filesystem::path retainedRecordingsDirectory;
    std::filesystem::path modelsDirectory;
    // applicationSupportDirectory/VelmoraRecoveryBackups
    std::filesystem::path recoveryBackupsDirectory;

    // The locations built from a given application-support folder. First
    // moves a legacy "Velmora" folder to "Dantrel" when only the legacy one
    // exists; a failed move is logged and the legacy name used, and the move
    // is tried again at the next resolution. Then moves the models that
    // earlier versions kept in the support folder's own "Models" folder
    // into modelsDirectory: the whole folder when modelsDirectory does not
    // exist yet (creating its parent), else each entry whose name is free
    // there (the folder goes once empty); what cannot move stays, is
    // logged and is tried again at the next resolution. Creates no other
    // folder.
    static VelmoraDataLocations make(const std::filesystem::path& applicationSupportDirectory,
                                     const std::shared_ptr<FileOperations>& fileOperations);

    // The current user's locations; the temporary folder stands in when no
    // data folder can be found. Resolved afresh on every call, moving a
    // legacy folder through fileOperations.
    static VelmoraDataLocations resolve(const std::shared_ptr<FileOperations>& fileOperations);
    // The current user's application-support folder.
    static std::filesystem::path defaultApplicationSupportDirectory();

    // The store file, then the same path with "-wal" and with "-shm"
    // appended, whether or not they exist.
    QList<std::filesystem::path> historyStoreFamilyURLs() const;

    bool operator==(const VelmoraDataLocations&) const = default;
};

} // namespace velmora
