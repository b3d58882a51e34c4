/*
 * Turns a Parakeet checkpoint's JSON configuration into checked shape structs, and those into the
 * text of Torch methods that run the model. The read functions fetch settings through field and
 * check sizes through positive, so bad values throw before any source is built on them. The source
 * functions splice the sizes into Python templates through filled. The generated methods address
 * weights in module attributes such as self.layers by position, so whatever sets those lists must
 * keep the order used here. Both encoder forward methods call the encode method written by
 * encoderMethodsSource and need it in the same module.
 */
#include "ParakeetArchitecture.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace kestrune::ml::torch_module {
namespace {

nlohmann::json readJson(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("the checkpoint has no " + file.filename().string());
    }
    try {
        return nlohmann::json::parse(stream);
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(file.filename().string() + " of the checkpoint is not JSON");
    }
}

// A field of a configuration object, with a default where the library has one.
template <typename T>
T field(const nlohmann::json& object, const char* name, const std::string& where,
        std::optional<T> fallback = std::nullopt) {
    const auto found = object.find(name);
    // An explicit null counts as absent. On JSON that is not an object find also returns end(), so
    // a file holding a list behaves like one with no fields.
    if (found == object.end() || found->is_null()) {
        if (fallback) {
            return *fallback;
        }
        throw std::runtime_error(where + " has no " + name);
    }
    try {
        return found->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(where + " has a " + name + " of the wrong type");
    }
}

int positive(int value, const char* name, const std::string& where, int limit = 1 << 20) {
    // Accepts 1 up to and including the limit, 1048576 by default. Callers divide by some of these
    // values, so zero must be stopped here.
    if (value <= 0 || value > limit) {
        throw std::runtime_error(where + " has a " + name + " of " + std::to_string(value));
    }
    return value;
}

// Works on source text, not on values: "silu" with the argument "x" gives "torch.silu(x)".
std::string activationCall(const std::string& activation, const std::string& argument) {
    if (activation == "silu" || activation == "swish") {
        return "torch.silu(" + argument + ")";
    }
    if (activation == "relu") {
        return "torch.relu(" + argument + ")";
    }
    throw std::runtime_error("the checkpoint's activation \"" + activation +
                             "\" is not one this program runs");
}

std::string number(double value) {
    std::ostringstream text;
    // 17 significant digits let a double survive the trip through text unchanged: 0.97 becomes
    // 0.96999999999999997.
    text.precision(17);
    text << value;
    std::string result = text.str();
    // A whole value such as 32 prints without a point and would be an integer literal in the
    // generated code, so it becomes 32.0. Exponents, "inf" and "nan" contain an e or n and get no
    // suffix.
    if (result.find_first_of(".en") == std::string::npos) {
        result += ".0";
    }
    return result;
}

// Replaces every "$NAME" of the template by its value.
std::string filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    // Names are replaced in list order over the whole text, including values inserted earlier, so
    // a value may hold placeholders that later entries fill. A name that begins with another must
    // come first: with HEAD ahead of HEADS, "$HEADS" would become the head size followed by "S".
    for (const auto& [name, value] : values) {
        const std::string key = "$" + name;
        // The search resumes after the inserted value, so a value containing its own placeholder
        // cannot loop forever.
        for (std::size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

} // namespace

int ParakeetEncoderShape::subsampledMelBins() const {
    int bins = melBins;
    const int padding = (subsamplingKernel - 1) / 2;
    for (int stage = 0; stage < subsamplingStages; ++stage) {
        // The output length of a padded, strided convolution, the formula the generated encode
        // method applies to its frame counts. With kernel 3 and stride 2, 128 bins become 127 / 2
        // + 1 = 64, then 32, then 16 after three stages.
        bins = (bins + 2 * padding - subsamplingKernel) / subsamplingStride + 1;
    }
    return bins;
}

ParakeetEncoderShape readEncoderShape(const std::filesystem::path& config) {
    const nlohmann::json root = readJson(config);
    const auto encoderConfig = root.find("encoder_config");
    // Settings may sit in a nested encoder_config or at the top level. The reference points into
    // root, which must outlive the reads below.
    const nlohmann::json& encoder =
        encoderConfig != root.end() && encoderConfig->is_object() ? *encoderConfig : root;
    const std::string where = "the checkpoint's encoder configuration";
    ParakeetEncoderShape shape;
    shape.hiddenSize = positive(field<int>(encoder, "hidden_size", where), "hidden_size", where);
    shape.layers =
        positive(field<int>(encoder, "num_hidden_layers", where), "num_hidden_layers", where, 256);
    shape.heads = positive(field<int>(encoder, "num_attention_heads", where), "num_attention_heads",
                           where, 1024);
    const int keyValueHeads = field<int>(encoder, "num_key_value_heads", where, shape.heads);
    // The generated attention splits queries, keys and values into the same number of heads, each
    // hidden_size / heads wide: 1024 over 8 gives 128. A remainder would make its view calls fail.
    if (keyValueHeads != shape.heads || shape.hiddenSize % shape.heads != 0) {
        throw std::runtime_error(where + " has heads this program does not run");
    }
    shape.intermediateSize =
        positive(field<int>(encoder, "intermediate_size", where), "intermediate_size", where);
    shape.convolutionKernel = positive(field<int>(encoder, "conv_kernel_size", where, 9),
                                       "conv_kernel_size", where, 1024);
    // The convolution pads (kernel - 1) / 2 on each side, which keeps the frame count only for an
    // odd kernel: 9 pads 4, and t + 8 - 9 + 1 = t. The block adds the result to its input, so the
    // lengths must match.
    if (shape.convolutionKernel % 2 == 0) {
        throw std::runtime_error(where + " has an even conv_kernel_size");
    }
    shape.subsamplingChannels =
        positive(field<int>(encoder, "subsampling_conv_channels", where, 256),
                 "subsampling_conv_channels", where);
    shape.subsamplingKernel =
        positive(field<int>(encoder, "subsampling_conv_kernel_size", where, 3),
                 "subsampling_conv_kernel_size", where, 64);
    shape.subsamplingStride = positive(field<int>(encoder, "subsampling_conv_stride", where, 2),
                                       "subsampling_conv_stride", where, 64);
    const int factor = positive(field<int>(encoder, "subsampling_factor", where, 8),
                                "subsampling_factor", where, 1024);
    // The stage count is the base-2 logarithm: 8 gives 3. Shifting back exposes other factors,
    // since 6 also rounds to 3 but 1 << 3 is 8. A factor of 1 gives 0 stages and is refused too,
    // as the first convolution is always generated.
    shape.subsamplingStages = static_cast<int>(std::lround(std::log2(factor)));
    if ((1 << shape.subsamplingStages) != factor || shape.subsamplingStages < 1) {
        throw std::runtime_error(where + " has a subsampling_factor that is not a power of two");
    }
    shape.melBins = positive(field<int>(encoder, "num_mel_bins", where), "num_mel_bins", where);
    shape.scaleInput = field<bool>(encoder, "scale_input", where, true);
    shape.attentionBias = field<bool>(encoder, "attention_bias", where, true);
    shape.convolutionBias = field<bool>(encoder, "convolution_bias", where, true);
    // Activation names are stored unchecked; activationCall throws on an unsupported one when the
    // source is generated.
    shape.activation = field<std::string>(encoder, "hidden_act", where, std::string("silu"));
    shape.subsamplingActivation =
        field<std::string>(encoder, "subsampler_hidden_act", where, std::string("relu"));
    if (shape.subsampledMelBins() < 1) {
        throw std::runtime_error(where + " subsamples its mel bins away");
    }
    return shape;
}

ParakeetFeatureShape readFeatureShape(const std::filesystem::path& processorConfig) {
    const nlohmann::json root = readJson(processorConfig);
    const auto extractor = root.find("feature_extractor");
    const nlohmann::json& features =
        extractor != root.end() && extractor->is_object() ? *extractor : root;
    const std::string where = "the checkpoint's feature extractor configuration";
    ParakeetFeatureShape shape;
    shape.sampleRate = field<int>(features, "sampling_rate", where, 16000);
    if (shape.sampleRate != 16000) {
        throw std::runtime_error(where + " has a sampling_rate of " +
                                 std::to_string(shape.sampleRate) + ", not 16000");
    }
    shape.melBins = positive(field<int>(features, "feature_size", where), "feature_size", where);
    shape.fftSize = positive(field<int>(features, "n_fft", where, 512), "n_fft", where, 65536);
    shape.hopLength =
        positive(field<int>(features, "hop_length", where, 160), "hop_length", where, 65536);
    // fftSize is read first because it is the upper limit here: torch.stft rejects a window longer
    // than its transform.
    shape.windowLength = positive(field<int>(features, "win_length", where, 400), "win_length",
                                  where, shape.fftSize);
    shape.preemphasis = field<double>(features, "preemphasis", where, 0.97);
    return shape;
}

ParakeetTransducerShape readTransducerShape(const std::filesystem::path& config) {
    const nlohmann::json root = readJson(config);
    const std::string where = "the checkpoint's configuration";
    ParakeetTransducerShape shape;
    shape.vocabularySize = positive(field<int>(root, "vocab_size", where), "vocab_size", where);
    // With vocab_size 1025, only a blank id of 1024 is accepted, and an absent field means that
    // same id.
    const int blank = field<int>(root, "blank_token_id", where, shape.vocabularySize - 1);
    if (blank != shape.vocabularySize - 1) {
        throw std::runtime_error(where + " has a blank_token_id that is not the last token");
    }
    const auto durations = field<std::vector<int>>(root, "durations", where);
    for (std::size_t i = 0; i < durations.size(); ++i) {
        // The generated joint returns the index of the winning duration class as the duration
        // itself, so each class must equal its index: [0, 1, 2] passes, [0, 2, 4] fails at index
        // 1.
        if (durations[i] != static_cast<int>(i)) {
            throw std::runtime_error(where + " has durations other than 0, 1, 2, …");
        }
    }
    // An empty list passes the loop and is refused here as a count of 0.
    shape.durations = positive(static_cast<int>(durations.size()), "durations", where, 64);
    shape.decoderHiddenSize =
        positive(field<int>(root, "decoder_hidden_size", where), "decoder_hidden_size", where);
    shape.decoderLayers =
        positive(field<int>(root, "num_decoder_layers", where), "num_decoder_layers", where, 64);
    shape.jointActivation = field<std::string>(root, "hidden_act", where, std::string("relu"));
    return shape;
}

int readCtcVocabularySize(const std::filesystem::path& config) {
    const std::string where = "the checkpoint's configuration";
    return positive(field<int>(readJson(config), "vocab_size", where), "vocab_size", where);
}

// The spectrum has more frames than mel_length reports: 16000 samples with FFT size 512 and hop
// 160 give 101 frames, of which (16000 + 512 - 512) / 160 = 100 are valid. Frames past that count
// are zeroed and left out of the mean and variance. Both divisors are at least 1, so an empty or
// one-frame take does not divide by zero. audioName and melName become dictionary keys and must
// match what the caller passes in and reads back.
std::string preprocessorSource(const ParakeetFeatureShape& features, const std::string& audioName,
                               const std::string& melName) {
    // The library's feature extractor: pre-emphasis inside the real samples,
    // a centred power spectrum with zero padding, Slaney mel filters, a
    // guarded natural logarithm, then each bin normalised over the frames
    // that carry real audio and the rest set to zero.
    return filled(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["$AUDIO"].float().reshape(1, -1)
    count = audio.shape[1]
    length = torch.clamp(inputs["audio_length"].long().reshape(-1)[0:1], 0, count)
    inside = torch.arange(count).unsqueeze(0) < length.unsqueeze(1)
    if count > 1:
        audio = torch.cat([audio[:, :1], audio[:, 1:] - $PREEMPHASIS * audio[:, :-1]], 1)
    audio = audio.masked_fill(torch.logical_not(inside), 0.0)
    padded = torch.constant_pad_nd(audio, [$HALF, $HALF], 0.0)
    spectrum = torch.stft(padded, $FFT, $HOP, $WINDOW, self.window, False, True, True)
    magnitude = torch.sqrt(torch.view_as_real(spectrum).pow(2).sum(-1))
    mel = torch.matmul(self.filters, magnitude.pow(2))
    mel = torch.log(mel + 5.9604644775390625e-08)
    frames = torch.div(length + $HALF * 2 - $FFT, $HOP, rounding_mode="floor")
    frames = torch.clamp(frames, 0, mel.shape[2])
    valid = (torch.arange(mel.shape[2]).unsqueeze(0) < frames.unsqueeze(1)).unsqueeze(1)
    masked = mel * valid
    counted = torch.clamp(frames, 1, 1 << 40).float().view(-1, 1, 1)
    mean = masked.sum(2, keepdim=True) / counted
    spread = torch.clamp(frames - 1, 1, 1 << 40).float().view(-1, 1, 1)
    variance = ((masked - mean) ** 2 * valid).sum(2, keepdim=True) / spread
    mel = (mel - mean) / (torch.sqrt(variance) + 1e-05)
    mel = mel * valid
    return {"$MEL": mel, "mel_length": frames.int()}
)",
                  {{"AUDIO", audioName},
                   {"MEL", melName},
                   {"PREEMPHASIS", number(features.preemphasis)},
                   {"HALF", std::to_string(features.fftSize / 2)},
                   {"FFT", std::to_string(features.fftSize)},
                   {"HOP", std::to_string(features.hopLength)},
                   {"WINDOW", std::to_string(features.windowLength)}});
}

// encode subsamples the mel frames, then runs block once per layer. Each layer is a list of 39
// tensors addressed by index: 0 to 5 the first feed-forward, 6 to 18 attention, 19 to 30
// convolution, 31 to 36 the second feed-forward, 37 and 38 the closing norm. The input is cut to
// its valid frames but keeps at least one, so an empty take still has something to run on.
std::string encoderMethodsSource(const ParakeetEncoderShape& encoder) {
    const int padding = (encoder.subsamplingKernel - 1) / 2;
    std::ostringstream stages;
    // The first stage is a full convolution, each later one a depthwise and
    // a pointwise one; after every convolution the frames past the valid
    // count are zeroed, as the library does.
    for (int stage = 1; stage < encoder.subsamplingStages; ++stage) {
        // Each stage uses four tensors, weight and bias of both convolutions, after the two of the
        // first stage: stage 1 reads s[2] to s[5], stage 2 reads s[6] to s[9].
        const int at = 2 + 4 * (stage - 1);
        // The placeholders stay unfilled here, because this text enters the template first and is
        // filled with it. Only the depthwise convolution has a stride, so only it updates the
        // lengths.
        stages << "    x = torch.conv2d(x, s[" << at << "], s[" << at + 1
               << "], [$STRIDE, $STRIDE], "
               << "[$PAD, $PAD], [1, 1], $CHANNELS)\n"
               << "    lengths = torch.div(lengths + $PAD * 2 - $KERNEL, $STRIDE, "
                  "rounding_mode=\"floor\") + 1\n"
               << "    x = x * self.frame_mask(x.shape[2], lengths)[:, None, :, None]\n"
               << "    x = torch.conv2d(x, s[" << at + 2 << "], s[" << at + 3
               << "], [1, 1], [0, 0], [1, 1], 1)\n"
               << "    x = x * self.frame_mask(x.shape[2], lengths)[:, None, :, None]\n"
               << "    x = " << activationCall(encoder.subsamplingActivation, "x") << "\n";
    }
    // $X is a placeholder of its own, so ACT_X has to come before X in the list below, as STAGES
    // has to come before the sizes it mentions and HEADS before HEAD.
    const std::string act = activationCall(encoder.activation, "$X");
    // In attention, the position rows run from offset t - 1 down to -(t - 1). Padding one column,
    // reshaping and dropping the first row shifts the products so that entry (i, j) belongs to
    // offset i - j: with t = 2, the rows [r1, r0, r-1] and [s1, s0, s-1] become [r0, r-1] and [s1,
    // s0]. Masked pairs get the lowest finite float instead of minus infinity, so softmax over a
    // row without a valid frame does not produce NaN.
    return filled(
        R"(
def frame_mask(self, count: int, lengths: Tensor) -> Tensor:
    return (torch.arange(count).unsqueeze(0) < lengths.unsqueeze(1)).float()

def positions(self, count: int) -> Tensor:
    steps = torch.arange(count - 1, -count, -1).float()
    angles = steps.unsqueeze(1) * self.inverse_frequencies.unsqueeze(0)
    return torch.stack([angles.sin(), angles.cos()], -1).reshape(1, 2 * count - 1, $HIDDEN)

def feed_forward(self, x: Tensor, p: List[Tensor], at: int) -> Tensor:
    x = torch.layer_norm(x, [$HIDDEN], p[at], p[at + 1], 1e-05, False)
    x = torch.linear(x, p[at + 2], p[at + 3])
    x = $ACT_X
    return torch.linear(x, p[at + 4], p[at + 5])

def attention(self, x: Tensor, pos: Tensor, pair: Tensor, p: List[Tensor]) -> Tensor:
    b = x.shape[0]
    t = x.shape[1]
    x = torch.layer_norm(x, [$HIDDEN], p[6], p[7], 1e-05, False)
    q = torch.linear(x, p[8], p[9]).view(b, t, $HEADS, $HEAD).transpose(1, 2)
    k = torch.linear(x, p[10], p[11]).view(b, t, $HEADS, $HEAD).transpose(1, 2)
    v = torch.linear(x, p[12], p[13]).view(b, t, $HEADS, $HEAD).transpose(1, 2)
    with_u = q + p[17].view(1, $HEADS, 1, $HEAD)
    with_v = q + p[18].view(1, $HEADS, 1, $HEAD)
    relative = torch.linear(pos, p[16]).view(1, -1, $HEADS, $HEAD)
    bd = torch.matmul(with_v, relative.permute(0, 2, 3, 1))
    w = bd.shape[3]
    bd = torch.constant_pad_nd(bd, [1, 0], 0.0).view(b, $HEADS, -1, t)
    bd = bd[:, :, 1:].reshape(b, $HEADS, t, w)[:, :, :, :t] * $SCALE
    bd = bd.masked_fill(torch.logical_not(pair), -3.4028234663852886e+38)
    scores = torch.matmul(with_u, k.transpose(2, 3)) * $SCALE + bd
    weights = torch.softmax(scores, -1)
    out = torch.matmul(weights, v).transpose(1, 2).reshape(b, t, $HIDDEN)
    return torch.linear(out, p[14], p[15])

def convolution(self, x: Tensor, silent: Tensor, p: List[Tensor]) -> Tensor:
    x = torch.layer_norm(x, [$HIDDEN], p[19], p[20], 1e-05, False)
    x = x.transpose(1, 2)
    x = torch.conv1d(x, p[21], p[22], [1], [0], [1], 1)
    x = torch.glu(x, 1)
    x = x.masked_fill(silent, 0.0)
    x = torch.conv1d(x, p[23], p[24], [1], [$CONV_PAD], [1], $HIDDEN)
    x = torch.batch_norm(x, p[25], p[26], p[27], p[28], False, 0.0, 1e-05, False)
    x = $ACT_X
    x = torch.conv1d(x, p[29], p[30], [1], [0], [1], 1)
    return x.transpose(1, 2)

def block(self, x: Tensor, pos: Tensor, pair: Tensor, silent: Tensor, p: List[Tensor]) -> Tensor:
    x = x + 0.5 * self.feed_forward(x, p, 0)
    x = x + self.attention(x, pos, pair, p)
    x = x + self.convolution(x, silent, p)
    x = x + 0.5 * self.feed_forward(x, p, 31)
    return torch.layer_norm(x, [$HIDDEN], p[37], p[38], 1e-05, False)

def encode(self, mel: Tensor, length: Tensor) -> Tuple[Tensor, Tensor]:
    s = self.subsampling
    x = mel.float().transpose(1, 2).unsqueeze(1)
    lengths = torch.clamp(length.long().reshape(-1)[0:1], 0, x.shape[2])
    # Frames past the valid count change nothing in the valid ones (every
    # step masks them), so a short take in a long window skips them.
    keep = int(torch.clamp(lengths, 1, x.shape[2])[0])
    x = x[:, :, :keep]
    x = torch.conv2d(x, s[0], s[1], [$STRIDE, $STRIDE], [$PAD, $PAD], [1, 1], 1)
    lengths = torch.div(lengths + $PAD * 2 - $KERNEL, $STRIDE, rounding_mode="floor") + 1
    x = x * self.frame_mask(x.shape[2], lengths)[:, None, :, None]
    x = $SUB_ACT_X
$STAGES    b = x.shape[0]
    t = x.shape[2]
    x = x.transpose(1, 2).reshape(b, t, -1)
    x = torch.linear(x, self.subsampling_linear[0], self.subsampling_linear[1]) * $INPUT_SCALE
    lengths = torch.clamp(lengths, 0, t)
    pos = self.positions(t)
    valid = torch.arange(t).unsqueeze(0) < lengths.unsqueeze(1)
    pair = (valid.unsqueeze(1) & valid.unsqueeze(2)).unsqueeze(1)
    silent = torch.all(torch.logical_not(pair), 2)
    for p in self.layers:
        x = self.block(x, pos, pair, silent, p)
    return x, lengths
)",
        {{"STAGES", stages.str()},
         {"ACT_X", act},
         {"SUB_ACT_X", activationCall(encoder.subsamplingActivation, "x")},
         {"X", "x"},
         {"HIDDEN", std::to_string(encoder.hiddenSize)},
         {"HEADS", std::to_string(encoder.heads)},
         {"HEAD", std::to_string(encoder.headSize())},
         {"SCALE", number(1.0 / std::sqrt(static_cast<double>(encoder.headSize())))},
         {"CONV_PAD", std::to_string((encoder.convolutionKernel - 1) / 2)},
         {"STRIDE", std::to_string(encoder.subsamplingStride)},
         {"PAD", std::to_string(padding)},
         {"KERNEL", std::to_string(encoder.subsamplingKernel)},
         {"CHANNELS", std::to_string(encoder.subsamplingChannels)},
         {"INPUT_SCALE",
          number(encoder.scaleInput ? std::sqrt(static_cast<double>(encoder.hiddenSize)) : 1.0)}});
}

std::string transducerEncoderForwardSource() {
    return R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames, lengths = self.encode(inputs["mel"], inputs["mel_length"])
    return {"encoder": frames, "encoder_length": lengths.int()}
)";
}

// The head is a convolution, which wants channels before time, so the frames are transposed for it
// and the result transposed back. No softmax is applied: the output is raw logits.
std::string ctcEncoderForwardSource() {
    return R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames, lengths = self.encode(inputs["melspectrogram_features"], inputs["mel_length"])
    logits = torch.conv1d(frames.transpose(1, 2), self.ctc_head[0], self.ctc_head[1], [1], [0], [1], 1)
    return {"ctc_head_raw_output": logits.transpose(1, 2), "encoder_length": lengths.int()}
)";
}

// The layer weights have four blocks of $SIZE rows, one per gate: with size 640, rows 0 to 639
// feed the input gate, 640 to 1279 the forget gate, then cell and output. A layer's new hidden
// vector is the next layer's input. State goes in and out as layers x 1 x size, and the incoming
// tensors are not modified, so a caller can discard a step and reuse the old state.
std::string decoderSource(const ParakeetTransducerShape& transducer) {
    // One token through the stacked LSTM, written out as matrix-vector
    // products: a one-row matrix product would have the BLAS repack every
    // weight matrix on every token. Each layer's list holds its input and
    // recurrent weights and the sum of its two biases; the gates are in the
    // library's order (input, forget, cell, output).
    return filled(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    target = inputs["targets"].long().reshape(1)
    hidden = inputs["h_in"].float()
    cell = inputs["c_in"].float()
    x = torch.embedding(self.embedding, target)[0]
    hidden_out: List[Tensor] = []
    cell_out: List[Tensor] = []
    for layer in range($LAYERS):
        weights = self.lstm[layer]
        gates = torch.addmv(weights[2], weights[0], x) + torch.mv(weights[1], hidden[layer, 0])
        input_gate = torch.sigmoid(gates[0:$SIZE])
        forget_gate = torch.sigmoid(gates[$SIZE:2 * $SIZE])
        candidate = torch.tanh(gates[2 * $SIZE:3 * $SIZE])
        output_gate = torch.sigmoid(gates[3 * $SIZE:4 * $SIZE])
        c = forget_gate * cell[layer, 0] + input_gate * candidate
        x = output_gate * torch.tanh(c)
        hidden_out.append(x)
        cell_out.append(c)
    projected = torch.addmv(self.projector[1], self.projector[0], x)
    return {"decoder": projected.reshape(1, 1, $SIZE), "h_out": torch.stack(hidden_out).unsqueeze(1), "c_out": torch.stack(cell_out).unsqueeze(1)}
)",
                  {{"LAYERS", std::to_string(transducer.decoderLayers)},
                   {"SIZE", std::to_string(transducer.decoderHiddenSize)}});
}

// The head returns token logits followed by duration logits: with 1025 tokens and 5 durations, 0
// to 1024 are tokens and 1025 to 1029 durations. The duration index is returned as the duration,
// which relies on the check in readTransducerShape. The encoder projection must be as long as the
// prediction, which the decoder has already projected. The top-k count is capped at the
// vocabulary, since torch.topk refuses a k larger than its input.
std::string jointSource(const ParakeetEncoderShape& encoder,
                        const ParakeetTransducerShape& transducer, int topK) {
    // One frame and one prediction a step, so matrix-vector products (see
    // the decoder). The token's probability is its share of a softmax over
    // the tokens, the blank included; the duration is the likeliest class.
    return filled(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frame = inputs["encoder_step"].float().reshape($ENCODER)
    prediction = inputs["decoder_step"].float().reshape($DECODER)
    joined = torch.addmv(self.encoder_projector[1], self.encoder_projector[0], frame) + prediction
    logits = torch.addmv(self.head[1], self.head[0], $ACT_JOINED)
    tokens = logits[:$VOCABULARY]
    token = torch.argmax(tokens)
    probability = torch.softmax(tokens, 0)[token]
    duration = torch.argmax(logits[$VOCABULARY:])
    top_logits, top_ids = torch.topk(tokens, $TOPK)
    return {"token_id": token.int().reshape(1, 1, 1), "token_prob": probability.reshape(1, 1, 1), "duration": duration.int().reshape(1, 1, 1), "top_k_ids": top_ids.int().reshape(1, 1, $TOPK), "top_k_logits": top_logits.reshape(1, 1, $TOPK)}
)",
                  {{"ACT_JOINED", activationCall(transducer.jointActivation, "joined")},
                   {"ENCODER", std::to_string(encoder.hiddenSize)},
                   {"DECODER", std::to_string(transducer.decoderHiddenSize)},
                   {"VOCABULARY", std::to_string(transducer.vocabularySize)},
                   {"TOPK", std::to_string(std::min(topK, transducer.vocabularySize))}});
}

} // namespace kestrune::ml::torch_module
