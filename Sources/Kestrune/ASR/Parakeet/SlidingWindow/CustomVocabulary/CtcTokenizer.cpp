/*
 * Turns text into token ids by forwarding to a shared byte-pair tokenizer, and finds the folder
 * that tokenizer is read from. Loading checks for the file first, then wraps any reading failure
 * in this class's own error. The encoders differ only in the flags or the method they pass on, and
 * none of them changes state.
 */
#include "CtcTokenizer.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Repo.h"

#include <optional>

namespace kestrune {

std::shared_ptr<const CtcTokenizer> CtcTokenizer::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "tokenizer.json";
    // The error_code overload does not throw, so a path that cannot be examined is reported as not
    // found as well.
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) {
        throw Error::tokenizerNotFound(file);
    }
    std::shared_ptr<const BpeTokenizer> bpeTokenizer;
    try {
        bpeTokenizer = BpeTokenizer::load(folder);
    } catch (...) {
        // current_exception() must be taken inside the handler; it keeps the original error
        // reachable through underlying().
        throw Error::initializationFailed(std::current_exception());
    }
    return std::make_shared<const CtcTokenizer>(std::move(bpeTokenizer));
}

std::shared_ptr<const CtcTokenizer> CtcTokenizer::load() {
    return load(getCtcModelDirectory());
}

// Only composes the path; whether the folder holds a tokenizer is first checked by load(folder).
std::filesystem::path CtcTokenizer::getCtcModelDirectory() {
    const std::optional<std::filesystem::path> dataFolder =
        ml::MLModelConfigurationUtils::userDataDirectory();
    if (!dataFolder) {
        throw Error::applicationSupportNotFound();
    }
    return *dataFolder / "Kestrune" / "Models" / folderName(Repo::parakeetCtc110m);
}

CtcTokenizer::CtcTokenizer(std::shared_ptr<const BpeTokenizer> bpeTokenizer)
    : bpeTokenizer_(std::move(bpeTokenizer)) {}

std::vector<std::int64_t> CtcTokenizer::encode(std::string_view text) const {
    return bpeTokenizer_->encode(text, false, true);
}

std::vector<std::int64_t> CtcTokenizer::encodeWithoutBoundary(std::string_view text) const {
    return bpeTokenizer_->encode(text, false, false);
}

std::vector<std::int64_t> CtcTokenizer::encodeKnownSymbols(std::string_view text) const {
    return bpeTokenizer_->encodeKnownSymbols(text, true);
}

std::vector<std::vector<std::int64_t>> CtcTokenizer::encodeVariants(std::string_view text) const {
    std::vector<std::int64_t> marked = encode(text);
    std::vector<std::int64_t> unmarked = encodeWithoutBoundary(text);
    // Equal encodings are returned once, so a caller does not search for the same sequence twice.
    if (marked == unmarked) {
        return {std::move(marked)};
    }
    return {std::move(marked), std::move(unmarked)};
}

} // namespace kestrune
