#pragma once

#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCoreTests/Engines/Parakeet/ScriptedParakeetPackage.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>

namespace velmora::test {

// A Parakeet model manager over a scripted package in a temporary models
// root, made when the test asks, so files placed first count.
class ScriptedParakeetModel {
public:
    std::filesystem::path modelsRoot() const { return folder.path().toStdString(); }

    ParakeetModelManager& manager() {
        if (!manager_) {
            manager_ = std::make_unique<ParakeetModelManager>(
                ParakeetModelManagerEnvironment{package, modelsRoot()});
        }
        return *manager_;
    }

    // The file set present with nothing in its files: a model of 0 bytes.
    void placeEmptyFiles() const {
        const std::filesystem::path model =
            ParakeetModelManager(ParakeetModelManagerEnvironment{package, modelsRoot()})
                .modelFolder();
        for (const char* part : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                 "JointDecisionv3.mlmodelc"}) {
            std::filesystem::create_directories(model / part);
            std::ofstream(model / part / "model.pt");
        }
        std::ofstream(model / "parakeet_vocab.json");
    }

    QTemporaryDir folder;
    std::shared_ptr<dantrel::test::ScriptedParakeetPackage> package =
        std::make_shared<dantrel::test::ScriptedParakeetPackage>();

private:
    std::unique_ptr<ParakeetModelManager> manager_;
};

} // namespace velmora::test
