#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kestrune::ml {

// A model that cannot be loaded, or a prediction that cannot be made.
// what() names the model folder and, where one is at fault, the feature.
class MLModelError : public std::runtime_error {
public:
    // The kinds of failure, with the model runtime's raw values.
    enum class Code {
        // The model failed while running, or returned less than it describes.
        generic = 0,
        // An input or an output backing does not match the model's
        // description.
        featureType = 1,
        // The model folder cannot be read or its model cannot be loaded.
        io = 3,
    };

    MLModelError(Code code, std::filesystem::path modelFolder, std::string featureName,
                 const std::string& message);
    ~MLModelError() override;

    Code code() const noexcept { return code_; }
    const std::filesystem::path& modelFolder() const noexcept { return modelFolder_; }
    // The feature at fault; empty when the failure is the model's as a whole.
    const std::string& featureName() const noexcept { return featureName_; }

private:
    Code code_;
    std::filesystem::path modelFolder_;
    std::string featureName_;
};

} // namespace kestrune::ml
