#pragma once

// Small publisher's checkpoints of the Parakeet families in the
// model-definition library's format (config.json, the feature extractor's
// settings, tokenizer.json and model.safetensors), written in memory with
// the real checkpoints' tensor names and the shapes their configuration
// implies, and served on the loopback hub the way the hub lists them: each
// file with its size, model.safetensors as a large file with its SHA-256.

#include "Kestrune/ML/TorchBackend.h"
#include "LoopbackModelHub.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune::test {

// The dimensions of a test checkpoint. The defaults make the smallest
// transducer the conversion accepts; a recognizer that runs the package's
// version-3 decoding needs hiddenSize 1024, decoderHiddenSize 640,
// decoderLayers 2 and vocabularySize 8193 (blank 8192), the sizes the
// package fixes for that version.
struct ParakeetTestCheckpointShape {
    ml::CheckpointFamily family = ml::CheckpointFamily::parakeetTdt;
    int hiddenSize = 32;
    int layers = 2;
    int heads = 2;
    int intermediateSize = 64;
    int subsamplingChannels = 8;
    int melBins = 16;
    int convolutionKernel = 9;
    // Token pieces and the blank, which is the last id.
    int vocabularySize = 13;
    int decoderHiddenSize = 32;
    int decoderLayers = 2;
    // "F32" or "BF16", the two the publishers' checkpoints use.
    std::string dtype = "F32";
    // Whether the attention and feed-forward layers carry biases (the CTC
    // checkpoint's) and whether the convolution module does.
    bool attentionBias = false;
    bool convolutionBias = false;
    // A transducer whose joint network ignores what it hears: this token on
    // every frame, then on to the next frame.
    std::optional<int> tokenOnEveryFrame;
    // Pieces the tokenizer gives these ids instead of "▁w<id>".
    std::map<int, std::string> namedPieces;

    // The sizes the package's version-3 recognizer fixes, with one small
    // encoder layer.
    static ParakeetTestCheckpointShape recognizerV3() {
        ParakeetTestCheckpointShape shape;
        shape.hiddenSize = 1024;
        shape.layers = 1;
        shape.heads = 8;
        shape.intermediateSize = 16;
        shape.vocabularySize = 8193;
        shape.decoderHiddenSize = 640;
        return shape;
    }
};

class ParakeetTestCheckpoint {
public:
    // The checkpoint's files by name. Tensors named in `leftOut` are not
    // written, as in a damaged or foreign checkpoint.
    static std::map<std::string, std::string> files(const ParakeetTestCheckpointShape& shape,
                                                    const std::set<std::string>& leftOut = {}) {
        const bool transducer = shape.family == ml::CheckpointFamily::parakeetTdt;
        std::map<std::string, std::string> written;
        written["config.json"] = config(shape).dump(2);
        written[transducer ? "processor_config.json" : "preprocessor_config.json"] =
            featureExtractor(shape).dump(2);
        written["tokenizer.json"] = tokenizer(shape).dump();
        written["model.safetensors"] = safetensors(tensors(shape), shape.dtype, leftOut);
        return written;
    }

    // The hub repository names the program fetches the checkpoints from.
    static std::string repository(ml::CheckpointFamily family) {
        return family == ml::CheckpointFamily::parakeetTdt ? "nvidia/parakeet-tdt-0.6b-v3"
                                                           : "nvidia/parakeet-ctc-0.6b";
    }

    // Lists `listed` at the root of `repository` and serves `served` at
    // their addresses (the same files unless a test damages one), beside a
    // README the program has no use for.
    static void serve(LoopbackModelHub& hub, const std::string& repository,
                      const std::map<std::string, std::string>& listed,
                      const std::map<std::string, std::string>& served) {
        nlohmann::json root = nlohmann::json::array();
        for (const auto& [name, body] : listed) {
            nlohmann::json entry{{"type", "file"}, {"path", name}, {"size", body.size()}};
            if (name.ends_with(".safetensors")) {
                entry["lfs"] = {{"oid", sha256(body)}, {"size", body.size()}, {"pointerSize", 135}};
            }
            root.push_back(entry);
        }
        root.push_back({{"type", "file"}, {"path", "README.md"}, {"size", 6}});
        hub.setFile(repository, "README.md", "readme");
        for (const auto& [name, body] : served) {
            hub.setFile(repository, name, body);
        }
        hub.setListing(repository, "", root.dump());
    }
    static void serve(LoopbackModelHub& hub, const std::string& repository,
                      const std::map<std::string, std::string>& files) {
        serve(hub, repository, files, files);
    }

    static std::string sha256(const std::string& body) {
        std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
        crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(body.data()),
                           body.size());
        std::array<char, crypto_hash_sha256_BYTES * 2 + 1> text{};
        sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
        return std::string(text.data(), crypto_hash_sha256_BYTES * 2);
    }

private:
    // How a tensor is filled: small values that vary (the weights), or one
    // constant (norm scales 1, shifts and running means 0).
    struct Tensor {
        std::string name;
        std::vector<std::int64_t> shape;
        enum class Fill { varied, one, zero, count } fill = Fill::varied;
        // Indices set to 20 over the fill.
        std::vector<int> raised;
    };

    static nlohmann::json config(const ParakeetTestCheckpointShape& shape) {
        nlohmann::json encoder{
            {"activation_dropout", 0.1},
            {"attention_bias", shape.attentionBias},
            {"attention_dropout", 0.1},
            {"conv_kernel_size", shape.convolutionKernel},
            {"convolution_bias", shape.convolutionBias},
            {"dropout", 0.1},
            {"dropout_positions", 0.0},
            {"hidden_act", "silu"},
            {"hidden_size", shape.hiddenSize},
            {"initializer_range", 0.02},
            {"intermediate_size", shape.intermediateSize},
            {"layerdrop", 0.1},
            {"max_position_embeddings", 5000},
            {"model_type", "parakeet_encoder"},
            {"num_attention_heads", shape.heads},
            {"num_hidden_layers", shape.layers},
            {"num_key_value_heads", shape.heads},
            {"num_mel_bins", shape.melBins},
            {"scale_input", shape.family == ml::CheckpointFamily::parakeetCtc},
            {"subsampling_conv_channels", shape.subsamplingChannels},
            {"subsampling_conv_kernel_size", 3},
            {"subsampling_conv_stride", 2},
            {"subsampling_factor", 8},
        };
        const std::string dtype = shape.dtype == "BF16" ? "bfloat16" : "float32";
        if (shape.family == ml::CheckpointFamily::parakeetCtc) {
            return {
                {"architectures", {"ParakeetForCTC"}}, {"ctc_loss_reduction", "mean"},
                {"ctc_zero_infinity", true},           {"dtype", dtype},
                {"encoder_config", encoder},           {"initializer_range", 0.02},
                {"model_type", "parakeet_ctc"},        {"pad_token_id", shape.vocabularySize - 1},
                {"vocab_size", shape.vocabularySize}};
        }
        return {{"architectures", {"ParakeetForTDT"}},
                {"blank_token_id", shape.vocabularySize - 1},
                {"decoder_hidden_size", shape.decoderHiddenSize},
                {"dtype", dtype},
                {"durations", {0, 1, 2, 3, 4}},
                {"encoder_config", encoder},
                {"hidden_act", "relu"},
                {"initializer_range", 0.02},
                {"is_encoder_decoder", true},
                {"max_symbols_per_step", 10},
                {"model_type", "parakeet_tdt"},
                {"num_decoder_layers", shape.decoderLayers},
                {"pad_token_id", 2},
                {"vocab_size", shape.vocabularySize}};
    }

    static nlohmann::json featureExtractor(const ParakeetTestCheckpointShape& shape) {
        nlohmann::json settings{{"feature_extractor_type", "ParakeetFeatureExtractor"},
                                {"feature_size", shape.melBins},
                                {"hop_length", 160},
                                {"n_fft", 512},
                                {"padding_side", "right"},
                                {"padding_value", 0.0},
                                {"preemphasis", 0.97},
                                {"return_attention_mask", true},
                                {"sampling_rate", 16000},
                                {"win_length", 400}};
        if (shape.family == ml::CheckpointFamily::parakeetCtc) {
            settings["processor_class"] = "ParakeetProcessor";
            return settings;
        }
        return {{"blank_token", "<blank>"},
                {"feature_extractor", settings},
                {"processor_class", "ParakeetProcessor"}};
    }

    // A byte-pair vocabulary of "<unk>" and pieces "▁w1", "▁w2", ..., the
    // blank id left to the model, and "<unk>" among the added tokens.
    static nlohmann::json tokenizer(const ParakeetTestCheckpointShape& shape) {
        nlohmann::json vocabulary = nlohmann::json::object();
        vocabulary["<unk>"] = 0;
        for (int id = 1; id < shape.vocabularySize - 1; ++id) {
            const auto named = shape.namedPieces.find(id);
            vocabulary[named != shape.namedPieces.end() ? named->second
                                                        : "\u2581w" + std::to_string(id)] = id;
        }
        return {{"version", "1.0"},
                {"added_tokens",
                 {{{"id", 0}, {"content", "<unk>"}, {"special", true}, {"normalized", false}}}},
                {"model",
                 {{"type", "BPE"}, {"unk_token", "<unk>"}, {"vocab", vocabulary}, {"merges", {}}}}};
    }

    static std::vector<Tensor> tensors(const ParakeetTestCheckpointShape& shape) {
        using Fill = Tensor::Fill;
        const std::int64_t hidden = shape.hiddenSize;
        const std::int64_t channels = shape.subsamplingChannels;
        const std::int64_t inner = shape.intermediateSize;
        std::vector<Tensor> all;
        const auto add = [&](std::string name, std::vector<std::int64_t> dimensions,
                             Fill fill = Fill::varied) {
            all.push_back({std::move(name), std::move(dimensions), fill, {}});
        };
        // Three stride-2 convolutions of kernel 3 and padding 1 halve the
        // mel bins three times.
        std::int64_t bins = shape.melBins;
        for (int step = 0; step < 3; ++step) {
            bins = (bins - 1) / 2 + 1;
        }
        const std::string subsampling = "encoder.subsampling.";
        add(subsampling + "layers.0.weight", {channels, 1, 3, 3});
        add(subsampling + "layers.0.bias", {channels});
        for (const int depthwise : {2, 5}) {
            add(subsampling + "layers." + std::to_string(depthwise) + ".weight",
                {channels, 1, 3, 3});
            add(subsampling + "layers." + std::to_string(depthwise) + ".bias", {channels});
            add(subsampling + "layers." + std::to_string(depthwise + 1) + ".weight",
                {channels, channels, 1, 1});
            add(subsampling + "layers." + std::to_string(depthwise + 1) + ".bias", {channels});
        }
        add(subsampling + "linear.weight", {hidden, channels * bins});
        add(subsampling + "linear.bias", {hidden});
        for (int layer = 0; layer < shape.layers; ++layer) {
            const std::string prefix = "encoder.layers." + std::to_string(layer) + ".";
            for (const char* feedForward : {"feed_forward1", "feed_forward2"}) {
                add(prefix + feedForward + ".linear1.weight", {inner, hidden});
                add(prefix + feedForward + ".linear2.weight", {hidden, inner});
                if (shape.attentionBias) {
                    add(prefix + feedForward + ".linear1.bias", {inner});
                    add(prefix + feedForward + ".linear2.bias", {hidden});
                }
            }
            for (const char* projection : {"q_proj", "k_proj", "v_proj", "o_proj"}) {
                add(prefix + "self_attn." + projection + ".weight", {hidden, hidden});
                if (shape.attentionBias) {
                    add(prefix + "self_attn." + projection + ".bias", {hidden});
                }
            }
            add(prefix + "self_attn.relative_k_proj.weight", {hidden, hidden});
            add(prefix + "self_attn.bias_u", {shape.heads, hidden / shape.heads});
            add(prefix + "self_attn.bias_v", {shape.heads, hidden / shape.heads});
            add(prefix + "conv.pointwise_conv1.weight", {2 * hidden, hidden, 1});
            add(prefix + "conv.depthwise_conv.weight", {hidden, 1, shape.convolutionKernel});
            add(prefix + "conv.pointwise_conv2.weight", {hidden, hidden, 1});
            if (shape.convolutionBias) {
                add(prefix + "conv.pointwise_conv1.bias", {2 * hidden});
                add(prefix + "conv.depthwise_conv.bias", {hidden});
                add(prefix + "conv.pointwise_conv2.bias", {hidden});
            }
            add(prefix + "conv.norm.weight", {hidden}, Fill::one);
            add(prefix + "conv.norm.bias", {hidden}, Fill::zero);
            add(prefix + "conv.norm.running_mean", {hidden}, Fill::zero);
            add(prefix + "conv.norm.running_var", {hidden}, Fill::one);
            add(prefix + "conv.norm.num_batches_tracked", {}, Fill::count);
            for (const char* norm : {"norm_feed_forward1", "norm_self_att", "norm_conv",
                                     "norm_feed_forward2", "norm_out"}) {
                add(prefix + norm + ".weight", {hidden}, Fill::one);
                add(prefix + norm + ".bias", {hidden}, Fill::zero);
            }
        }
        const std::int64_t vocabulary = shape.vocabularySize;
        if (shape.family == ml::CheckpointFamily::parakeetCtc) {
            add("ctc_head.weight", {vocabulary, hidden, 1});
            add("ctc_head.bias", {vocabulary});
            return all;
        }
        const std::int64_t decoder = shape.decoderHiddenSize;
        add("encoder_projector.weight", {decoder, hidden});
        add("encoder_projector.bias", {decoder});
        add("decoder.embedding.weight", {vocabulary, decoder});
        for (int layer = 0; layer < shape.decoderLayers; ++layer) {
            const std::string suffix = "_l" + std::to_string(layer);
            add("decoder.lstm.weight_ih" + suffix, {4 * decoder, decoder});
            add("decoder.lstm.weight_hh" + suffix, {4 * decoder, decoder});
            add("decoder.lstm.bias_ih" + suffix, {4 * decoder});
            add("decoder.lstm.bias_hh" + suffix, {4 * decoder});
        }
        add("decoder.decoder_projector.weight", {decoder, decoder});
        add("decoder.decoder_projector.bias", {decoder});
        if (!shape.tokenOnEveryFrame) {
            add("joint.head.weight", {vocabulary + 5, decoder});
            add("joint.head.bias", {vocabulary + 5});
            return all;
        }
        add("joint.head.weight", {vocabulary + 5, decoder}, Fill::zero);
        Tensor bias{"joint.head.bias", {vocabulary + 5}, Fill::zero, {}};
        // The token's logit and that of the duration of one frame stand out.
        bias.raised = {*shape.tokenOnEveryFrame, static_cast<int>(vocabulary) + 1};
        all.push_back(bias);
        return all;
    }

    // The safetensors layout: an 8-byte little-endian header length, the
    // JSON header padded with blanks to a multiple of 8, then the data.
    static std::string safetensors(const std::vector<Tensor>& all, const std::string& dtype,
                                   const std::set<std::string>& leftOut) {
        const std::size_t width = dtype == "BF16" ? 2 : 4;
        // Small values that vary, encoded once and copied into each
        // weight from a different place: a checkpoint of tens of megabytes
        // is written in a moment.
        const std::string pattern = encoded(patternValues(), dtype);
        const std::string one = encoded({1.0F}, dtype);
        const std::string zero = encoded({0.0F}, dtype);
        nlohmann::json header = nlohmann::json::object();
        header["__metadata__"] = {{"format", "pt"}};
        std::string data;
        std::size_t patternOffset = 0;
        for (const Tensor& tensor : all) {
            if (leftOut.contains(tensor.name)) {
                continue;
            }
            std::size_t count = 1;
            for (const std::int64_t dimension : tensor.shape) {
                count *= static_cast<std::size_t>(dimension);
            }
            const std::size_t begin = data.size();
            if (tensor.fill == Tensor::Fill::count) {
                data.append(8, '\0');
            } else if (tensor.fill == Tensor::Fill::varied) {
                data.resize(begin + count * width);
                for (std::size_t done = 0; done < count * width;) {
                    const std::size_t from = patternOffset % pattern.size();
                    const std::size_t length =
                        std::min(pattern.size() - from, count * width - done);
                    std::memcpy(data.data() + begin + done, pattern.data() + from, length);
                    done += length;
                    patternOffset += length;
                }
                patternOffset += 7 * width;
            } else {
                const std::string& value = tensor.fill == Tensor::Fill::one ? one : zero;
                for (std::size_t index = 0; index < count; ++index) {
                    data += value;
                }
            }
            const std::string high = encoded({20.0F}, dtype);
            for (const int index : tensor.raised) {
                std::memcpy(data.data() + begin + static_cast<std::size_t>(index) * width,
                            high.data(), width);
            }
            header[tensor.name] = {{"dtype", tensor.fill == Tensor::Fill::count ? "I64" : dtype},
                                   {"shape", tensor.shape},
                                   {"data_offsets", {begin, data.size()}}};
        }
        std::string text = header.dump();
        text.append((8 - text.size() % 8) % 8, ' ');
        std::string file(8, '\0');
        const std::uint64_t length = text.size();
        for (int byte = 0; byte < 8; ++byte) {
            file[static_cast<std::size_t>(byte)] = static_cast<char>((length >> (8 * byte)) & 0xFF);
        }
        return file + text + data;
    }

    // Values in -0.1 to 0.1 from a fixed linear congruential sequence.
    static std::vector<float> patternValues() {
        std::vector<float> values(4099);
        std::uint32_t state = 12345;
        for (float& value : values) {
            state = state * 1664525U + 1013904223U;
            value = (static_cast<float>(state >> 8) / 16777216.0F - 0.5F) * 0.2F;
        }
        return values;
    }

    static std::string encoded(const std::vector<float>& values, const std::string& dtype) {
        std::string bytes;
        for (const float value : values) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            if (dtype == "BF16") {
                const auto upper = static_cast<std::uint16_t>(bits >> 16);
                bytes.append(reinterpret_cast<const char*>(&upper), sizeof upper);
            } else {
                bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            }
        }
        return bytes;
    }
};

} // namespace kestrune::test
