#pragma once

// Small TorchScript encoders and decoders with the interfaces of the two
// grapheme-to-phoneme models, written by the test-model writer.
//
// Echo encoders return their input ids as hidden states ([1, L, 1] floats).
// An echo decoder reads the encoder's ids back one step at a time; a table
// decoder scores the tokens by a table indexed by the decoder length, so a
// test scripts every step's choice (ties and NaN included).

#include "TorchTestModelWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrune::test::g2p {

// One step of a table decoder: the scores set at that step (every other
// score is 0). A NaN score is written as such.
struct StepScores {
    std::vector<std::pair<std::int64_t, float>> scores;
};

inline constexpr std::int64_t maxLength = 512;

inline TestFeature row(const char* name, TestFeatureType type = TestFeatureType::int32) {
    return {name, type, {1, 1}, {{1, 1}, {1, maxLength}}};
}

inline TestFeature hiddenStates(const char* name) {
    return {name, TestFeatureType::float32, {1, 1, 1}, {{1, 1}, {1, maxLength}, {1, 1}}};
}

inline TestFeature logits(std::int64_t vocabularySize) {
    return {"logits", TestFeatureType::float32, {1, 1, vocabularySize}};
}

// The TorchScript body of a table decoder: `n` is the decoder length.
inline std::string tableBody(const std::vector<StepScores>& table, std::int64_t vocabularySize) {
    std::string steps;
    std::string tokens;
    std::string scores;
    std::string nans;
    for (std::size_t step = 0; step < table.size(); ++step) {
        for (const auto& [token, score] : table[step].scores) {
            const bool isNaN = score != score;
            steps += std::to_string(step) + ", ";
            tokens += std::to_string(token) + ", ";
            scores += (isNaN ? std::string("0.0") : std::to_string(score)) + ", ";
            nans += std::string(isNaN ? "1" : "0") + ", ";
        }
    }
    return "    steps: List[int] = [" + steps + "]\n" + "    tokens: List[int] = [" + tokens +
           "]\n" + "    scores: List[float] = [" + scores + "]\n" + "    nans: List[int] = [" +
           nans + "]\n" + "    step = min(n - 1, " + std::to_string(table.size() - 1) + ")\n" +
           "    logits = torch.zeros(1, n, " + std::to_string(vocabularySize) + ")\n" +
           "    nan = torch.tensor(0.0) / torch.tensor(0.0)\n" +
           "    for i in range(len(steps)):\n" + "        if steps[i] == step:\n" +
           "            if nans[i] == 1:\n" +
           "                logits[0, n - 1, tokens[i]] = nan\n" + "            else:\n" +
           "                logits[0, n - 1, tokens[i]] = scores[i]\n";
}

// --- English model ---------------------------------------------------------

inline TestModel englishEncoder(const char* outputName = "encoder_hidden_states") {
    return {std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"]
    return {")") +
                outputName + R"(": ids.float().reshape(1, ids.size(1), 1)}
)",
            {row("input_ids")},
            {hiddenStates(outputName)}};
}

inline std::vector<TestFeature> englishDecoderInputs() {
    return {row("decoder_input_ids"),
            hiddenStates("encoder_hidden_states"),
            row("position_ids"),
            {"causal_mask",
             TestFeatureType::float32,
             {1, 1, 1},
             {{1, 1}, {1, maxLength}, {1, maxLength}}}};
}

// The check every English decoder makes of its inputs; a failed check picks
// `badToken`.
inline std::string englishInputCheck(std::int64_t bos, std::int64_t badToken) {
    return R"(
    ids = inputs["decoder_input_ids"]
    n = ids.size(1)
    hidden = inputs["encoder_hidden_states"]
    expected_positions = (torch.arange(n) + 2).int().reshape(1, n)
    expected_mask = torch.triu(torch.full((n, n), -10000.0), diagonal=1).reshape(1, n, n)
    valid = bool(torch.equal(inputs["position_ids"], expected_positions))
    valid = valid and bool(torch.equal(inputs["causal_mask"], expected_mask))
    valid = valid and int(ids[0, 0].item()) == )" +
           std::to_string(bos) + R"(
    valid = valid and int(hidden[0, 0, 0].item()) == )" +
           std::to_string(bos) + R"(
    bad = )" +
           std::to_string(badToken) + "\n";
}

// Emits encoder id k (after bos) as token k + 100, and eos where the
// encoder's eos stands.
inline TestModel englishEchoDecoder(std::int64_t bos, std::int64_t eos) {
    constexpr std::int64_t vocabularySize = 200;
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:)" +
                englishInputCheck(bos, 199) + R"(
    token = )" + std::to_string(eos) +
                R"(
    if n < hidden.size(1):
        value = int(hidden[0, n, 0].item())
        if value != )" +
                std::to_string(eos) + R"(:
            token = value + 100
    if not valid:
        token = bad
    logits = torch.zeros(1, n, 200)
    logits[0, n - 1, token] = 1.0
    return {"logits": logits}
)",
            englishDecoderInputs(),
            {logits(vocabularySize)}};
}

inline TestModel englishTableDecoder(const std::vector<StepScores>& table,
                                     std::int64_t vocabularySize = 20) {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:)" +
                englishInputCheck(1, vocabularySize - 1) + tableBody(table, vocabularySize) +
                R"(
    if not valid:
        logits[0, n - 1, bad] = 1000.0
    return {"logits": logits}
)",
            englishDecoderInputs(),
            {logits(vocabularySize)}};
}

// A decoder answering with `body` (which sets `result`), for broken outputs.
inline TestModel englishDecoderAnswering(const std::string& outputName, const std::string& body,
                                         std::vector<std::int64_t> outputShape) {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    )" + body + R"(
    return {")" +
                outputName +
                R"(": result}
)",
            englishDecoderInputs(),
            {{outputName, TestFeatureType::float32, std::move(outputShape)}}};
}

// --- Multilingual model ------------------------------------------------------

inline TestModel multilingualEncoder() {
    return {R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["input_ids"]
    return {"last_hidden_state": ids.float().reshape(1, ids.size(1), 1)}
)",
            {row("input_ids"), row("attention_mask")},
            {hiddenStates("last_hidden_state")}};
}

inline std::vector<TestFeature> multilingualDecoderInputs() {
    return {row("decoder_input_ids"), hiddenStates("encoder_hidden_states"),
            row("encoder_attention_mask")};
}

inline constexpr std::int64_t multilingualVocabularySize = 260;

// The check every multilingual decoder makes of its inputs: the decoder ids
// start with 0 and the mask is all ones, as long as the encoder's input. A
// failed check picks "!" (byte 0x21).
inline const char* multilingualInputCheck = R"(
    ids = inputs["decoder_input_ids"]
    n = ids.size(1)
    hidden = inputs["encoder_hidden_states"]
    mask = inputs["encoder_attention_mask"]
    valid = int(ids[0, 0].item()) == 0
    valid = valid and mask.size(1) == hidden.size(1)
    valid = valid and bool(torch.equal(mask, torch.ones_like(mask)))
)";

// Reads the encoder's byte ids back one per step, then eos.
inline TestModel multilingualEchoDecoder() {
    return {std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:)") +
                multilingualInputCheck + R"(
    token = 1
    if n - 1 < hidden.size(1):
        token = int(hidden[0, n - 1, 0].item())
    if not valid:
        token = 36
    logits = torch.zeros(1, n, 260)
    logits[0, n - 1, token] = 1.0
    return {"logits": logits}
)",
            multilingualDecoderInputs(),
            {logits(multilingualVocabularySize)}};
}

inline TestModel multilingualTableDecoder(const std::vector<StepScores>& table) {
    return {std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:)") +
                multilingualInputCheck + tableBody(table, multilingualVocabularySize) + R"(
    if not valid:
        logits[0, n - 1, 36] = 1000.0
    return {"logits": logits}
)",
            multilingualDecoderInputs(),
            {logits(multilingualVocabularySize)}};
}

// A table that picks each token in turn, then `end` for ever.
inline std::vector<StepScores> picking(const std::vector<std::int64_t>& tokens, std::int64_t end) {
    std::vector<StepScores> table;
    for (const std::int64_t token : tokens) {
        table.push_back({{{token, 1.0F}}});
    }
    table.push_back({{{end, 1.0F}}});
    return table;
}

// Writes `model` (compiled once, then copied: the compiler is slow).
inline void placeModel(const TestModel& model, const std::filesystem::path& destination) {
    writeTorchTestModel(destination, model);
}

} // namespace kestrune::test::g2p
