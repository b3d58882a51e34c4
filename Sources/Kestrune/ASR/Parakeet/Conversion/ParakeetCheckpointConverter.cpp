/*
 * Prepares the text side of a converted model, its vocabulary and tokenizer, around the Torch back
 * end's conversion of the networks. tokenizer.json is read, its merges put into string form and
 * its pieces collected by id before the back end runs; for a CTC checkpoint, config.json then
 * decides where the vocabulary ends. The two JSON files are written only after the back end has
 * returned. Missing, malformed or unwritable JSON files and TorchBackendError all reach the caller
 * as modelCompilationFailed.
 */
#include "ParakeetCheckpointConverter.h"

#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/ModelNamesASR.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace kestrune {
namespace {

nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw AsrModelsError::modelCompilationFailed("the checkpoint has no " +
                                                     file.filename().string());
    }
    try {
        // The whole stream must be one JSON value, so an empty file or text after the value fails
        // here as well.
        return nlohmann::json::parse(stream);
    } catch (const nlohmann::json::exception&) {
        throw AsrModelsError::modelCompilationFailed(file.filename().string() +
                                                     " of the checkpoint is not JSON");
    }
}

// The tokenizer's pieces by id: the model's vocabulary, then the tokens
// added beside it (which may repeat ids of the vocabulary).
std::map<std::int64_t, std::string> tokenizerPieces(const nlohmann::json& tokenizer) {
    // Ordered by id, which dropCtcBlank relies on to cut off the tail with a single lower_bound.
    std::map<std::int64_t, std::string> pieces;
    const auto model = tokenizer.find("model");
    if (model == tokenizer.end() || !model->is_object()) {
        throw AsrModelsError::modelCompilationFailed(
            "tokenizer.json of the checkpoint has no model");
    }
    const auto vocabulary = model->find("vocab");
    if (vocabulary != model->end() && vocabulary->is_object()) {
        // The object maps piece to id, so it is inverted here. Entries whose id is not an integer
        // are skipped.
        for (const auto& [piece, id] : vocabulary->items()) {
            if (id.is_number_integer()) {
                pieces[id.get<std::int64_t>()] = piece;
            }
        }
    } else if (vocabulary != model->end() && vocabulary->is_array()) {
        // A unigram model lists [piece, score] pairs in id order.
        std::int64_t id = 0;
        for (const auto& entry : *vocabulary) {
            if (entry.is_array() && !entry.empty() && entry[0].is_string()) {
                pieces[id] = entry[0].get<std::string>();
            }
            // Counts skipped entries too, because the id is the position in the list: in [["a",0],
            // 7, ["b",0]] the piece "b" gets id 2 and id 1 stays absent.
            ++id;
        }
    } else {
        throw AsrModelsError::modelCompilationFailed(
            "tokenizer.json of the checkpoint has no vocabulary");
    }
    if (const auto added = tokenizer.find("added_tokens");
        added != tokenizer.end() && added->is_array()) {
        for (const auto& token : *added) {
            // On a value that is not an object, find returns end(), so such an entry is skipped
            // rather than raising an error.
            const auto id = token.find("id");
            const auto content = token.find("content");
            if (id != token.end() && id->is_number_integer() && content != token.end() &&
                content->is_string()) {
                // try_emplace keeps the piece already stored under a repeated id, so the model's
                // vocabulary wins over the added tokens.
                pieces.try_emplace(id->get<std::int64_t>(), content->get<std::string>());
            }
        }
    }
    if (pieces.empty()) {
        throw AsrModelsError::modelCompilationFailed(
            "tokenizer.json of the checkpoint has an empty vocabulary");
    }
    return pieces;
}

void writeJson(const nlohmann::json& document, const std::filesystem::path& file) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << document.dump();
    // Closing flushes the buffer, so the one check after it catches a failed open, write or flush
    // alike.
    stream.close();
    if (!stream) {
        throw AsrModelsError::modelCompilationFailed("cannot write " + file.string());
    }
}

// The vocabulary the package reads: an object from decimal id to piece.
void writeVocabulary(const std::map<std::int64_t, std::string>& pieces,
                     const std::filesystem::path& file) {
    // Made an object explicitly: a default json value would be written as null, not {}, if no
    // pieces were left.
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [id, piece] : pieces) {
        table[std::to_string(id)] = piece;
    }
    writeJson(table, file);
}

// The package's tokenizer reads each merge rule as one string, its two
// symbols split at a space; the publisher's file may give them as pairs.
nlohmann::json withMergesAsStrings(nlohmann::json tokenizer) {
    const auto model = tokenizer.find("model");
    if (model == tokenizer.end() || !model->is_object()) {
        return tokenizer;
    }
    const auto merges = model->find("merges");
    if (merges == model->end() || !merges->is_array()) {
        return tokenizer;
    }
    for (nlohmann::json& merge : *merges) {
        if (!merge.is_array()) {
            continue;
        }
        if (merge.size() != 2 || !merge[0].is_string() || !merge[1].is_string()) {
            throw AsrModelsError::modelCompilationFailed(
                "tokenizer.json of the checkpoint has a merge that is not two symbols");
        }
        const std::string left = merge[0].get<std::string>();
        const std::string right = merge[1].get<std::string>();
        // Joining is only reversible when neither symbol holds a space: "a b" and "c" would give
        // "a b c", which has two possible splits.
        if (left.empty() || right.empty() || left.find(' ') != std::string::npos ||
            right.find(' ') != std::string::npos) {
            throw AsrModelsError::modelCompilationFailed(
                "tokenizer.json of the checkpoint has a merge symbol that is empty or holds a "
                "space");
        }
        merge = left + " " + right;
    }
    return tokenizer;
}

// The CTC head's last output is the blank, which the tokenizer lists among
// its added tokens; the package takes the blank to be the id past the last
// piece of the vocabulary, so the CTC vocabulary ends below it.
void dropCtcBlank(std::map<std::int64_t, std::string>& pieces, const nlohmann::json& config) {
    const auto size = config.find("vocab_size");
    // A size below 2 is refused, since it would leave no id below the blank for a piece.
    if (size == config.end() || !size->is_number_integer() || size->get<std::int64_t>() < 2) {
        throw AsrModelsError::modelCompilationFailed(
            "config.json of the checkpoint has no vocab_size");
    }
    // With vocab_size 1025 the blank is 1024: ids 0 to 1023 stay, while 1024 and every id above it
    // go, added tokens included.
    pieces.erase(pieces.lower_bound(size->get<std::int64_t>() - 1), pieces.end());
}

std::string_view vocabularyFileName(ml::CheckpointFamily family) {
    return family == ml::CheckpointFamily::parakeetTdt ? ModelNames::ASR::vocabularyFile
                                                       : ModelNames::CTC::vocabularyPath;
}

} // namespace

void ParakeetCheckpointConverter::convert(const ParakeetCheckpoint& checkpoint,
                                          const std::filesystem::path& checkpointFolder,
                                          const std::filesystem::path& modelFolder) {
    convert(checkpoint, checkpointFolder, modelFolder, ml::sharedTorchBackend);
}

void ParakeetCheckpointConverter::convert(const ParakeetCheckpoint& checkpoint,
                                          const std::filesystem::path& checkpointFolder,
                                          const std::filesystem::path& modelFolder,
                                          const ml::MLModel::BackendSource& backend) {
    // The vocabulary first: a tokenizer that does not read fails before the
    // long part.
    const nlohmann::json tokenizer =
        withMergesAsStrings(readJson(checkpointFolder / "tokenizer.json"));
    auto pieces = tokenizerPieces(tokenizer);
    // Other families keep every piece, added tokens included, and config.json is not read here for
    // them.
    if (checkpoint.family == ml::CheckpointFamily::parakeetCtc) {
        dropCtcBlank(pieces, readJson(checkpointFolder / "config.json"));
    }
    try {
        backend().convertCheckpoint(checkpoint.family, checkpointFolder, modelFolder);
    } catch (const ml::TorchBackendError& error) {
        throw AsrModelsError::modelCompilationFailed(error.what());
    }
    writeVocabulary(pieces, modelFolder / vocabularyFileName(checkpoint.family));
    // Writes the copy with string merges, not the checkpoint's file as it was read.
    writeJson(tokenizer, modelFolder / "tokenizer.json");
}

} // namespace kestrune
