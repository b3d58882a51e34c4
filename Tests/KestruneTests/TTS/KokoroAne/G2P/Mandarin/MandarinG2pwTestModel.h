#pragma once

// A small g2pW set for tests: a vocabulary, a polyphone catalog and models
// whose "logits" favour, for the character at "target_position", a label
// the test chooses for that character's token.

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinBertTokenizer.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinG2pwModel.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinPolyphoneCatalog.h"
#include "Support/ScriptedTorchModel.h"
#include "TorchTestModelWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

// Token ids are line numbers: the four specials, then these characters.
inline const std::vector<std::string> g2pwVocabLines{
    "[PAD]",
    "[UNK]",
    "[CLS]",
    "[SEP]",
    "\u4e3a" /* 为 4 */,
    "\u884c" /* 行 5 */,
    "\u597d" /* 好 6 */,
    "\u4f60" /* 你 7 */,
    "\u6211" /* 我 8 */,
    "\u51b7" /* 冷 9 */,
};

inline std::string g2pwVocabText() {
    std::string text;
    for (const std::string& line : g2pwVocabLines) {
        text += line + "\n";
    }
    return text;
}

// Labels, sorted: ㄏㄠˇ 0, ㄏㄠˋ 1, ㄏㄤˊ 2, ㄒㄧㄥˊ 3, ㄨㄟˊ 4, ㄨㄟˋ 5.
inline const char* const g2pwCatalogText = "\u4e3a \u3128\u311f\u02cb\n"       // 为 ㄨㄟˋ
                                           "\u4e3a \u3128\u311f\u02ca\n"       // 为 ㄨㄟˊ
                                           "\u884c \u3112\u3127\u3125\u02ca\n" // 行 ㄒㄧㄥˊ
                                           "\u884c \u310f\u3124\u02ca\n"       // 行 ㄏㄤˊ
                                           "\u597d \u310f\u3120\u02c7\n"       // 好 ㄏㄠˇ
                                           "\u597d \u310f\u3120\u02cb\n";      // 好 ㄏㄠˋ
inline constexpr std::int64_t g2pwLabelCount = 6;

inline MandarinBertTokenizer g2pwTestTokenizer() {
    return MandarinBertTokenizer(MandarinBertTokenizer::parseVocab(g2pwVocabText()));
}

inline MandarinPolyphoneCatalog g2pwTestCatalog() {
    return MandarinPolyphoneCatalog(g2pwCatalogText);
}

// The four inputs of the model contract for sequences of `length` tokens.
inline std::vector<TestFeature> g2pwTestInputs(std::int64_t length) {
    return {{"input_ids", TestFeatureType::int32, {1, length}},
            {"attention_mask", TestFeatureType::int32, {1, length}},
            {"token_type_ids", TestFeatureType::int32, {1, length}},
            {"target_position", TestFeatureType::int32, {1}}};
}

// What the TorchScript model returns its logits as.
enum class G2pwLogitsType { float32, float16, float64 };

// A TorchScript g2pW model: the label favoured for the token at the target
// position scores 3, every other label 0 (so a token without a favourite
// ties all labels). "logits" has shape [1, g2pwLabelCount].
inline TestModel g2pwTestModel(const std::map<std::int32_t, std::int64_t>& favouredLabelByToken,
                               std::int64_t length, G2pwLogitsType type) {
    std::string table = "[";
    for (std::int32_t token = 0; token < static_cast<std::int32_t>(g2pwVocabLines.size());
         ++token) {
        const auto favoured = favouredLabelByToken.find(token);
        table += (token == 0 ? "" : ", ") +
                 std::to_string(favoured == favouredLabelByToken.end() ? -1 : favoured->second);
    }
    table += "]";
    const char* conversion = type == G2pwLogitsType::float16   ? ".half()"
                             : type == G2pwLogitsType::float64 ? ".double()"
                                                               : "";
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    favoured: List[int] = )" +
                         table + R"(
    position = int(inputs["target_position"][0])
    token = int(inputs["input_ids"][0, position])
    logits = torch.zeros(1, )" +
                         std::to_string(g2pwLabelCount) +
                         R"()
    if token >= 0 and token < len(favoured) and favoured[token] >= 0:
        logits[0, favoured[token]] = 3.0
    return {"logits": logits)" +
                         conversion +
                         R"(}
)";
    return {source,
            g2pwTestInputs(length),
            {{"logits",
              type == G2pwLogitsType::float16 ? TestFeatureType::float16 : TestFeatureType::float32,
              {1, g2pwLabelCount}}}};
}

// Writes the TorchScript model and builds the g2pW model on it.
inline std::shared_ptr<const MandarinG2pwModel>
makeG2pwTestModel(const std::filesystem::path& folder,
                  const std::map<std::int32_t, std::int64_t>& favouredLabelByToken,
                  int maxLength = 16, G2pwLogitsType type = G2pwLogitsType::float32) {
    writeTorchTestModel(folder, g2pwTestModel(favouredLabelByToken, maxLength, type));
    return std::make_shared<const MandarinG2pwModel>(ml::MLModel::load(folder), g2pwTestTokenizer(),
                                                     g2pwTestCatalog(), maxLength);
}

// The model contract's description, with the given outputs, for in-process
// models.
inline ml::MLModelDescription
g2pwScriptedDescription(std::int64_t length, std::vector<ml::MLFeatureDescription> outputs) {
    ml::MLModelDescription description;
    for (const TestFeature& input : g2pwTestInputs(length)) {
        description.inputs.push_back(
            feature(input.name, ml::MLMultiArrayDataType::int32, input.shape));
    }
    description.outputs = std::move(outputs);
    return description;
}

} // namespace kestrune::test
