#include "MLModel.h"

#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Kestrune/ML/ShapeText.h"
#include "TorchBackendLoader.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace kestrune::ml {
namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::string typeText(MLMultiArrayDataType dataType) {
    return std::string(toRawValue(dataType));
}

MLModelDescription readDescription(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / MLModel::descriptionFileName;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model folder " + quoted(folder) + " does not exist.");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model folder " + quoted(folder) + " has no " +
                               MLModel::descriptionFileName + ".");
    }
    std::stringstream text;
    text << stream.rdbuf();
    try {
        return MLModelDescription::fromJson(text.str());
    } catch (const std::invalid_argument& problem) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The " + std::string(MLModel::descriptionFileName) +
                               " of the model folder " + quoted(folder) +
                               " cannot be read: " + problem.what() + ".");
    }
}

// A prediction of one model: checks and hands over the inputs, then gathers
// the outputs.
class Prediction {
public:
    Prediction(const std::filesystem::path& folder, const MLModelDescription& description)
        : folder_(folder), description_(description) {}

    // The inputs as the module takes them. The arrays stay held until the
    // prediction ends.
    TensorViewMap inputViews(const MLFeatureProvider& input) {
        TensorViewMap views;
        held_.reserve(description_.inputs.size());
        for (const MLFeatureDescription& feature : description_.inputs) {
            std::optional<MLFeatureValue> value = input.featureValue(feature.name);
            if (!value) {
                throw featureError(feature.name, "The model " + quoted(folder_) +
                                                     " needs the input \"" + feature.name +
                                                     "\", which was not given.");
            }
            const MLMultiArray* array = value->multiArrayValue();
            if (array == nullptr) {
                throw featureError(feature.name, inputText(feature) + " is " +
                                                     std::string(toRawValue(value->type())) +
                                                     ", not a multi-array of " +
                                                     typeText(feature.dataType) + ".");
            }
            checkArray(feature.name, feature.dataType, feature.shape, *array,
                       [&] { return inputText(feature); });
            views.emplace(feature.name,
                          TensorView{*tensorElementType(array->dataType()), array->shape(),
                                     array->strides(), array->dataPointer()});
            held_.push_back(std::move(*value));
        }
        return views;
    }

    // Refuses backings that cannot take their outputs as described.
    void checkBackings(const MLPredictionOptions& options) const {
        for (const auto& [name, backing] : options.outputBackings) {
            if (const MLFeatureDescription* feature = description_.output(name)) {
                checkArray(name, feature->dataType, feature->shape, backing,
                           [&] { return backingText(name); });
            }
        }
    }

    MLDictionaryFeatureProvider outputs(TensorBufferMap buffers,
                                        const MLPredictionOptions& options) const {
        MLFeatureDictionary outputs;
        for (const MLFeatureDescription& feature : description_.outputs) {
            auto node = buffers.extract(feature.name);
            if (node.empty()) {
                throw MLModelError(MLModelError::Code::generic, folder_, feature.name,
                                   "The model " + quoted(folder_) +
                                       " did not return its output \"" + feature.name + "\".");
            }
            TensorBuffer& buffer = node.mapped();
            const auto backing = options.outputBackings.find(feature.name);
            if (backing == options.outputBackings.end()) {
                outputs.emplace(feature.name, MLFeatureValue(wrap(std::move(buffer))));
                continue;
            }
            MLMultiArray target = backing->second;
            checkArray(
                feature.name, multiArrayDataType(buffer.elementType()), buffer.shape(), target,
                [&] { return backingText(feature.name); }, " the model returned");
            copyContiguousInto(target, 0, buffer.data(), buffer.elementCount());
            outputs.emplace(feature.name, MLFeatureValue(std::move(target)));
        }
        return MLDictionaryFeatureProvider(std::move(outputs));
    }

private:
    MLModelError featureError(const std::string& name, const std::string& message) const {
        return MLModelError(MLModelError::Code::featureType, folder_, name, message);
    }

    std::string inputText(const MLFeatureDescription& feature) const {
        return "The input \"" + feature.name + "\" of the model " + quoted(folder_);
    }

    std::string backingText(const std::string& name) const {
        return "The backing of the output \"" + name + "\" of the model " + quoted(folder_);
    }

    // Refuses an array whose element type or shape is not the expected
    // one; `subject` names the array in the message, `source` where the
    // expectation comes from.
    template <typename Subject>
    void checkArray(const std::string& name, MLMultiArrayDataType dataType,
                    const std::vector<std::int64_t>& shape, const MLMultiArray& array,
                    const Subject& subject, const char* source = "") const {
        if (array.dataType() != dataType) {
            throw featureError(name, subject() + " holds " + typeText(array.dataType()) +
                                         " elements, not the " + typeText(dataType) + " ones" +
                                         source + ".");
        }
        if (array.shape() != shape) {
            throw featureError(name, subject() + " has the shape " +
                                         ShapeText::bracketed(array.shape()) + ", not the shape " +
                                         ShapeText::bracketed(shape) + source + ".");
        }
    }

    // The module's own buffer as an array, without copying it.
    static MLMultiArray wrap(TensorBuffer&& buffer) {
        auto owner = std::make_shared<TensorBuffer>(std::move(buffer));
        const std::size_t byteCount = owner->byteCount();
        std::vector<std::int64_t> shape = owner->shape();
        std::vector<std::int64_t> strides = contiguousStrides(shape);
        const MLMultiArrayDataType dataType = multiArrayDataType(owner->elementType());
        std::shared_ptr<std::byte> memory(owner, owner->data());
        return MLMultiArray(std::move(memory), byteCount, std::move(shape), dataType,
                            std::move(strides));
    }

    const std::filesystem::path& folder_;
    const MLModelDescription& description_;
    std::vector<MLFeatureValue> held_;
};

} // namespace

MLModel MLModel::load(const std::filesystem::path& folder,
                      const MLModelConfiguration& configuration) {
    return load(folder, configuration, sharedTorchBackend);
}

MLModel MLModel::load(const std::filesystem::path& folder,
                      const MLModelConfiguration& configuration, const BackendSource& backend) {
    MLModelDescription description = readDescription(folder);
    try {
        std::shared_ptr<const TorchModel> module = backend().load(folder / modelFileName);
        return MLModel(folder, std::move(description), configuration, std::move(module));
    } catch (const TorchBackendError& error) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model " + quoted(folder) + " could not be loaded: " + error.what());
    }
}

MLModel::MLModel(std::filesystem::path folder, MLModelDescription description,
                 MLModelConfiguration configuration,
                 std::shared_ptr<const TorchModel> implementation)
    : state_(std::make_shared<const State>(State{std::move(folder), std::move(description),
                                                 configuration, std::move(implementation)})) {}

MLDictionaryFeatureProvider MLModel::prediction(const MLFeatureProvider& input,
                                                const MLPredictionOptions& options) const {
    Prediction prediction(state_->folder, state_->description);
    const TensorViewMap views = prediction.inputViews(input);
    prediction.checkBackings(options);
    TensorBufferMap buffers;
    try {
        buffers = state_->implementation->forward(views);
    } catch (const TorchBackendError& error) {
        throw MLModelError(MLModelError::Code::generic, state_->folder, {},
                           "The model " + quoted(state_->folder) + " failed: " + error.what());
    }
    return prediction.outputs(std::move(buffers), options);
}

} // namespace kestrune::ml
