#pragma once

#include "VelmoraCore/Engines/Parakeet/ParakeetModelPackage.h"

namespace velmora {

// The package's own AsrModels operations: version 3, the 8-bit encoder, the
// package's hub and no model configuration or compute-unit override.
class KestruneParakeetModelPackage final : public ParakeetModelPackage {
public:
    bool modelsExist(const std::filesystem::path& modelFolder) const override;
    void download(const std::filesystem::path& modelFolder,
                  const kestrune::DownloadProgressHandler& progressHandler) override;
    kestrune::AsrModels load(const std::filesystem::path& modelFolder,
                             const kestrune::DownloadProgressHandler& progressHandler) override;
};

} // namespace velmora
