#pragma once

#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <filesystem>

namespace velmora {

// The on-device package's model-set operations that ParakeetModelManager
// needs, for version 3 with the 8-bit encoder. Every member is synchronous,
// may block for a long time (network, compiling, loading) and may be called
// from several worker threads at once. Progress handlers may be called on
// any thread.
class ParakeetModelPackage {
public:
    virtual ~ParakeetModelPackage() = default;

    // Whether `modelFolder` holds the complete file set; existence only.
    virtual bool modelsExist(const std::filesystem::path& modelFolder) const = 0;
    // Makes the file set present in `modelFolder`, fetching what is missing
    // and keeping what is there. Throws on failure.
    virtual void download(const std::filesystem::path& modelFolder,
                          const kestrune::DownloadProgressHandler& progressHandler) = 0;
    // Loads the set from `modelFolder`. Throws on failure.
    virtual kestrune::AsrModels load(const std::filesystem::path& modelFolder,
                                     const kestrune::DownloadProgressHandler& progressHandler) = 0;

protected:
    ParakeetModelPackage() = default;
    ParakeetModelPackage(const ParakeetModelPackage&) = default;
    ParakeetModelPackage& operator=(const ParakeetModelPackage&) = default;
};

} // namespace velmora
