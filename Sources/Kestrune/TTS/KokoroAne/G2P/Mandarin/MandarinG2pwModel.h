#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "MandarinBertTokenizer.h"
#include "MandarinPolyphoneCatalog.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {

// Chooses the readings of polyphonic Chinese characters in context with the
// BERT-based g2pW classifier ("g2pw.mlmodelc"). A sentence is encoded once;
// the model then runs once per character to decide, and the best-scoring
// reading the catalog allows for that character wins. Calls run one at a
// time; nothing changes after construction.
//
// Model contract: inputs "input_ids", "attention_mask", "token_type_ids"
// (int32 [1, L]) and "target_position" (int32 [1], the token index of the
// character to classify); output "logits", one score per catalog label in
// the order of its labels, higher being better, of any element type.
class MandarinG2pwModel {
public:
    class InferenceError : public std::runtime_error {
    public:
        enum class Case { missingOutput, shapeMismatch };

        // "g2pW model output '<name>' is missing"
        static InferenceError missingOutput(const std::string& name);
        // "g2pW shape mismatch: <message>"
        static InferenceError shapeMismatch(const std::string& message);
        ~InferenceError() override;

        Case errorCase() const { return case_; }

    private:
        InferenceError(Case errorCase, const std::string& description);

        Case case_;
    };

    static constexpr const char* logitsName = "logits";

    // Stores the four values; the model is not checked.
    MandarinG2pwModel(ml::MLModel model, MandarinBertTokenizer tokenizer,
                      MandarinPolyphoneCatalog catalog, int maxLength);

    // `chars` is the whole sentence, one user-perceived character each;
    // `targets` index into it. Returns the reading chosen for every target
    // that could be decided, as the catalog writes it (with its tone mark).
    // Targets that are out of range, cut off by the tokenizer's truncation
    // or not polyphonic are left out without a model run. A failing run
    // (MLModelError, InferenceError, ...) ends the call with its error and
    // the call's decisions are dropped.
    std::map<std::int64_t, std::string>
    disambiguate(const std::vector<std::string>& chars,
                 const std::vector<std::int64_t>& targets) const;

    // An int32 array of the shape holding the values in order. Throws
    // shapeMismatch when the count differs from the shape's element count.
    static ml::MLMultiArray makeInt32Array(const std::vector<std::int32_t>& values,
                                           const std::vector<std::int64_t>& shape);
    // One float per element in storage order, whatever the element type.
    static std::vector<float> flatten(const ml::MLMultiArray& array);

    const MandarinBertTokenizer& tokenizer() const { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const { return catalog_; }
    int maxLength() const { return maxLength_; }

private:
    std::vector<float> runOne(const MandarinBertTokenizer::Encoded& encoded,
                              std::int64_t targetPosition) const;

    const ml::MLModel model_;
    const MandarinBertTokenizer tokenizer_;
    const MandarinPolyphoneCatalog catalog_;
    const int maxLength_;
    mutable std::mutex mutex_;
};

} // namespace kestrune
