#pragma once

// Kokoro stage models that run the TorchScript module of their bundle, as a
// loaded stage does, but call a hook first with the stage and the inputs the
// chain handed over: a test sees which stages ran, can stop or hold the
// chain inside one, and can keep the tensors a stage was given.

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneStage.h"
#include "Kestrune/TTS/KokoroAne/Pipeline/KokoroAneModelStore.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kestrune::test {

class KokoroAneWatchedStage final : public ml::TorchModel {
public:
    // Runs before the module on every prediction; an exception it throws
    // fails the prediction with its text.
    using Hook = std::function<void(KokoroAneStage stage, const ml::TensorViewMap& inputs)>;

    KokoroAneWatchedStage(KokoroAneStage stage, std::unique_ptr<ml::TorchModel> module, Hook hook)
        : stage_(stage), module_(std::move(module)), hook_(std::move(hook)) {}

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap& inputs) const noexcept override {
        try {
            hook_(stage_, inputs);
            return ml::TorchOutcome<ml::TensorBufferMap>::success(module_->forward(inputs));
        } catch (const std::exception& error) {
            return ml::TorchOutcome<ml::TensorBufferMap>::failure(error.what());
        }
    }

private:
    const KokoroAneStage stage_;
    const std::unique_ptr<ml::TorchModel> module_;
    const Hook hook_;
};

// The stage whose bundle lies at `bundle`.
inline KokoroAneStage kokoroStageOfBundle(const std::filesystem::path& bundle) {
    for (const KokoroAneStage stage : allKokoroAneStages) {
        if (bundle.filename().string() == bundleName(stage)) {
            return stage;
        }
    }
    throw std::invalid_argument("not a Kokoro stage bundle: " + bundle.string());
}

// A store loader giving every stage the hook.
inline KokoroAneModelStore::ModelLoader watchedKokoroStageLoader(KokoroAneWatchedStage::Hook hook) {
    return [hook = std::move(hook)](const std::filesystem::path& bundle,
                                    const ml::MLModelConfiguration& configuration) {
        const ml::MLModel loaded = ml::MLModel::load(bundle, configuration);
        std::shared_ptr<const ml::TorchModel> watched = std::make_shared<KokoroAneWatchedStage>(
            kokoroStageOfBundle(bundle),
            ml::sharedTorchBackend().load(bundle / ml::MLModel::modelFileName), hook);
        return ml::MLModel(bundle, loaded.modelDescription(), configuration, std::move(watched));
    };
}

} // namespace kestrune::test
