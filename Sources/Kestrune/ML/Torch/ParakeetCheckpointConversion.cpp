/*
 * Turns a Parakeet checkpoint folder into model folders, each holding a TorchScript `model.pt` and
 * the `description.json` that declares its inputs and outputs. convertParakeetCheckpoint picks one
 * of two paths: the transducer path writes four folders and the CTC path two. Both read the
 * configurations first, compare the mel bins, then open `model.safetensors` and build each module
 * from tensors and script source. A module's tensors are registered before its source is defined,
 * because defining compiles the script against the attributes the module already has. The tensor
 * lists carry no names, so the order in which they are filled is a contract with the script that
 * indexes them.
 */
#include "ParakeetCheckpointConversion.h"

#include "ParakeetArchitecture.h"
#include "SafetensorsFile.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::ml::torch_module {
namespace {

using Shape = std::vector<std::int64_t>;

// The candidate tokens the joint network reports beside its choice, for the
// decoder's script filter.
constexpr int jointTopK = 64;
// The longest input the front ends declare: ten minutes at 16 kHz.
constexpr std::int64_t longestAudio = 16000LL * 600;

// One feature of a model's description.json.
nlohmann::json feature(const std::string& name, const char* dataType, const Shape& shape,
                       const std::vector<std::pair<std::int64_t, std::int64_t>>& range = {}) {
    // A braced list of pairs that each begin with a string becomes a JSON object, so this entry is
    // an object with three keys.
    nlohmann::json entry = {{"name", name}, {"dataType", dataType}, {"shape", shape}};
    // Without a range the key is left out altogether, and only `shape` describes the feature. A
    // range needs one pair per axis, in axis order, and nothing here compares the two counts.
    if (!range.empty()) {
        nlohmann::json extents = nlohmann::json::array();
        for (const auto& [lower, upper] : range) {
            // Two numbers in braces become an array, so the audio input's range is written as [[1,
            // 1], [1, 9600000]].
            extents.push_back({lower, upper});
        }
        entry["shapeRange"] = extents;
    }
    return entry;
}

// Saves a module and its description as one model folder.
void writeModelFolder(torch::jit::Module& module, const std::filesystem::path& folder,
                      const nlohmann::json& inputs, const nlohmann::json& outputs) {
    // Parent folders are made as needed and an existing folder is accepted, so converting again
    // replaces both files in place.
    std::filesystem::create_directories(folder);
    module.save((folder / "model.pt").string());
    const nlohmann::json description = {
        {"inputs", inputs},
        {"outputs", outputs},
        {"metadata", {{"author", "converted on this computer from the publisher's checkpoint"}}},
    };
    std::ofstream stream(folder / "description.json", std::ios::binary | std::ios::trunc);
    stream << description.dump(2);
    // Closing flushes what is still buffered, so the state is tested only afterwards. A test
    // before it could miss a write that fails during the flush, as on a full disk.
    stream.close();
    if (!stream) {
        throw std::runtime_error("cannot write " + (folder / "description.json").string());
    }
}

// numpy's linspace: start + i * step, with the last value exactly `stop`.
std::vector<double> evenlySpaced(double start, double stop, int count) {
    // `count` must be at least 2, since the step divides by `count - 1`.
    std::vector<double> values(static_cast<std::size_t>(count));
    const double step = (stop - start) / (count - 1);
    for (int i = 0; i < count; ++i) {
        values[static_cast<std::size_t>(i)] = start + i * step;
    }
    // Rounding in `start + i * step` can leave the last value slightly off `stop`, so it is set
    // outright.
    values.back() = stop;
    return values;
}

// The Slaney scale is linear below 1000 Hz and logarithmic from there on. The two branches meet at
// 15 mel: 3 * 1000 / 200 = 15, and log(1) adds nothing. Each further factor of 6.4 in frequency
// adds 27 mel, so 6400 Hz gives 42.
double hertzToSlaneyMel(double hertz) {
    const double logStep = 27.0 / std::log(6.4);
    return hertz >= 1000.0 ? 15.0 + std::log(hertz / 1000.0) * logStep : 3.0 * hertz / 200.0;
}

// Inverse of hertzToSlaneyMel, with the branch at 15 mel matching its 1000 Hz: 42 mel gives 1000 *
// 6.4 = 6400 Hz. The constants of the two functions must change together, or the filter edges
// move.
double slaneyMelToHertz(double mel) {
    const double logStep = std::log(6.4) / 27.0;
    return mel >= 15.0 ? 1000.0 * std::exp(logStep * (mel - 15.0)) : 200.0 * mel / 3.0;
}

// The library's Slaney-scaled, Slaney-normalised triangular filters,
// [mel bins, frequency bins]: the triangles in double precision, cast to
// float, then scaled by each band's width.
at::Tensor slaneyMelFilters(const ParakeetFeatureShape& features) {
    // A real FFT of `fftSize` points has this many distinct bins, both ends included: 512 gives
    // 257.
    const int frequencies = features.fftSize / 2 + 1;
    const int bands = features.melBins;
    // Neighbouring triangles share edges, so `bands` filters need two more points than there are
    // bands: 128 bands use 130. The points are evenly spaced in mel and turned back into hertz
    // below, which makes the bands wider towards high frequencies.
    const std::vector<double> melPoints =
        evenlySpaced(hertzToSlaneyMel(0.0), hertzToSlaneyMel(features.sampleRate / 2.0), bands + 2);
    std::vector<double> edges(melPoints.size());
    for (std::size_t i = 0; i < melPoints.size(); ++i) {
        edges[i] = slaneyMelToHertz(melPoints[i]);
    }
    // Centre frequencies of the FFT bins in hertz. At 16 kHz with 512 points they run from 0 to
    // 8000 in steps of 31.25.
    const std::vector<double> bins =
        evenlySpaced(0.0, static_cast<double>(features.sampleRate / 2), frequencies);
    at::Tensor filters = at::zeros({bands, frequencies}, at::kFloat);
    // The pointer writes straight into the tensor's memory, which `at::zeros` lays out row by row.
    // That is why an element is found at `band * frequencies + bin`.
    float* out = filters.data_ptr<float>();
    for (int band = 0; band < bands; ++band) {
        const auto b = static_cast<std::size_t>(band);
        // A triangle of height 1 has an area of half its base, so 2 / base scales each filter to
        // unit area over hertz. Wide high bands therefore don't outweigh narrow low ones.
        const double width = 2.0 / (edges[b + 2] - edges[b]);
        for (int bin = 0; bin < frequencies; ++bin) {
            const double frequency = bins[static_cast<std::size_t>(bin)];
            // `down` climbs from 0 at the band's lower edge to 1 at its centre, and `up` falls
            // from 1 at the centre to 0 at the upper edge. The smaller of the two is the triangle,
            // and clamping at zero silences the bins outside the band.
            const double down = -(edges[b] - frequency) / (edges[b + 1] - edges[b]);
            const double up = (edges[b + 2] - frequency) / (edges[b + 2] - edges[b + 1]);
            const auto triangle = static_cast<float>(std::max(0.0, std::min(down, up)));
            out[band * frequencies + bin] = static_cast<float>(triangle * width);
        }
    }
    return filters;
}

// Both converters build their front end here and differ only in the two names. These go into the
// script that takes and returns a dictionary, so the features described by the caller must use the
// same strings.
torch::jit::Module preprocessorModule(const ParakeetFeatureShape& features,
                                      const std::string& audioName, const std::string& melName) {
    torch::jit::Module module("MelFrontEnd");
    module.register_buffer("filters", slaneyMelFilters(features));
    // `periodic=false` gives the symmetric window, whose first and last samples are both zero.
    module.register_buffer("window", at::hann_window(features.windowLength, /*periodic=*/false,
                                                     at::TensorOptions().dtype(at::kFloat)));
    module.define(preprocessorSource(features, audioName, melName));
    return module;
}

// Frames of a window of `samples` samples after the front end and after the
// subsampling: what the descriptions give as the usual shapes.
std::int64_t melFrames(const ParakeetFeatureShape& features, std::int64_t samples) {
    // One frame for each whole hop plus one more: 240000 samples at a hop of 160 give 1501 frames,
    // and the longest input of 9600000 gives 60001. Samples short of a full hop add no frame.
    return 1 + samples / features.hopLength;
}

// Applies the usual convolution length formula once per stage. With kernel 3, stride 2 and padding
// 1, 1501 mel frames become 751, then 376, then 188. The result only fills in the descriptions, so
// it has to agree with the padding the encoder script uses.
std::int64_t encoderFrames(const ParakeetEncoderShape& encoder, std::int64_t melFrameCount) {
    const int padding = (encoder.subsamplingKernel - 1) / 2;
    std::int64_t frames = melFrameCount;
    for (int stage = 0; stage < encoder.subsamplingStages; ++stage) {
        frames = (frames + 2 * padding - encoder.subsamplingKernel) / encoder.subsamplingStride + 1;
    }
    return frames;
}

// Lets the builders fetch a tensor by name together with the shape the configuration implies. It
// holds a reference, so the SafetensorsFile must outlive the reader; both converters declare the
// file first in the same scope.
class WeightReader {
public:
    explicit WeightReader(const SafetensorsFile& file) : file_(file) {}

    at::Tensor operator()(const std::string& name, const Shape& shape) const {
        return file_.floatTensor(name, shape);
    }

    // A bias the configuration may leave out: zeros then, which add nothing.
    at::Tensor bias(bool present, const std::string& name, std::int64_t size) const {
        // The file isn't consulted for an absent bias. The zeros keep its slot in the list, so the
        // tensors after it have the same index with or without biases.
        return present ? file_.floatTensor(name, {size}) : at::zeros({size}, at::kFloat);
    }

private:
    const SafetensorsFile& file_;
};

// Keeps the order of the arguments, which is the only thing that identifies a tensor later. The
// list holds handles that share the tensors' storage, so no weights are copied.
c10::List<at::Tensor> tensorList(std::initializer_list<at::Tensor> tensors) {
    c10::List<at::Tensor> list;
    for (const at::Tensor& tensor : tensors) {
        list.push_back(tensor);
    }
    return list;
}

// A buffer holds a single tensor, so a list has to be an attribute, with its TorchScript type
// given explicitly.
void registerTensorList(torch::jit::Module& module, const std::string& name,
                        const c10::List<at::Tensor>& tensors) {
    module.register_attribute(name, c10::ListType::ofTensors(), tensors);
}

// Builds the encoder with its weights but without any methods. The caller adds those with
// `define`, after registering whatever else its script needs, as convertCtc does with the CTC
// head.
torch::jit::Module encoderModule(const ParakeetEncoderShape& encoder, const WeightReader& weight,
                                 const std::string& prefix, const char* name) {
    torch::jit::Module module(name);
    const std::int64_t hidden = encoder.hiddenSize;
    const std::int64_t channels = encoder.subsamplingChannels;
    const std::int64_t kernel = encoder.subsamplingKernel;
    const std::string sub = prefix + "subsampling.layers.";
    // The first stage is a full convolution over a single input channel. Each later stage is a
    // depthwise convolution, with one filter per channel, followed by a 1x1 convolution that mixes
    // the channels.
    c10::List<at::Tensor> subsampling = tensorList({
        weight(sub + "0.weight", {channels, 1, kernel, kernel}),
        weight(sub + "0.bias", {channels}),
    });
    for (int stage = 1; stage < encoder.subsamplingStages; ++stage) {
        // The checkpoint numbers its layers in steps of three after the first: stage 1 reads
        // layers 2 and 3, stage 2 reads 5 and 6. Three stages thus give a list of 2 + 2 * 4 = 10
        // tensors.
        const std::string depthwise = sub + std::to_string(2 + 3 * (stage - 1));
        const std::string pointwise = sub + std::to_string(3 + 3 * (stage - 1));
        subsampling.push_back(weight(depthwise + ".weight", {channels, 1, kernel, kernel}));
        subsampling.push_back(weight(depthwise + ".bias", {channels}));
        subsampling.push_back(weight(pointwise + ".weight", {channels, channels, 1, 1}));
        subsampling.push_back(weight(pointwise + ".bias", {channels}));
    }
    registerTensorList(module, "subsampling", subsampling);
    registerTensorList(module, "subsampling_linear",
                       tensorList({weight(prefix + "subsampling.linear.weight",
                                          {hidden, channels * encoder.subsampledMelBins()}),
                                   weight(prefix + "subsampling.linear.bias", {hidden})}));
    // Computed from the hidden size, not read from the checkpoint: one value per even index i,
    // 10000^(-i / hidden). A hidden size of 1024 gives 512 values, starting at 1.
    module.register_buffer(
        "inverse_frequencies",
        1.0 / at::pow(10000.0, at::arange(0, hidden, 2, at::TensorOptions().dtype(at::kFloat)) /
                                   static_cast<double>(hidden)));

    const std::int64_t inner = encoder.intermediateSize;
    const std::int64_t heads = encoder.heads;
    const std::int64_t head = encoder.headSize();
    const bool attentionBias = encoder.attentionBias;
    const bool convolutionBias = encoder.convolutionBias;
    c10::List<c10::List<at::Tensor>> layers;
    for (int index = 0; index < encoder.layers; ++index) {
        const std::string layer = prefix + "layers." + std::to_string(index) + ".";
        const auto norm = [&](const std::string& which) {
            return std::pair{weight(layer + which + ".weight", {hidden}),
                             weight(layer + which + ".bias", {hidden})};
        };
        // Appends six tensors: norm scale and shift, then weight and bias of both linear layers.
        // `attentionBias` decides about these biases too, not just those of the attention
        // projections.
        const auto feedForward = [&](const std::string& which, c10::List<at::Tensor>& into) {
            const auto [scale, shift] = norm("norm_" + which);
            into.push_back(scale);
            into.push_back(shift);
            into.push_back(weight(layer + which + ".linear1.weight", {inner, hidden}));
            into.push_back(weight.bias(attentionBias, layer + which + ".linear1.bias", inner));
            into.push_back(weight(layer + which + ".linear2.weight", {hidden, inner}));
            into.push_back(weight.bias(attentionBias, layer + which + ".linear2.bias", hidden));
        };
        // A copied `c10::List` shares its storage with the original, so each layer needs a list of
        // its own. One list declared outside the loop would make all entries of `layers` the same
        // growing list.
        c10::List<at::Tensor> p;
        // The pushes from here on fix the indices within a layer: first feed-forward 0 to 5,
        // attention 6 to 18, convolution 19 to 30, second feed-forward 31 to 36, final norm 37 and
        // 38. Adding, dropping or moving one shifts all those after it, so the encoder script must
        // change with it.
        feedForward("feed_forward1", p);
        const auto [attentionScale, attentionShift] = norm("norm_self_att");
        p.push_back(attentionScale);
        p.push_back(attentionShift);
        for (const char* projection : {"q_proj", "k_proj", "v_proj", "o_proj"}) {
            const std::string base = layer + "self_attn." + projection;
            p.push_back(weight(base + ".weight", {hidden, hidden}));
            p.push_back(weight.bias(attentionBias, base + ".bias", hidden));
        }
        p.push_back(weight(layer + "self_attn.relative_k_proj.weight", {hidden, hidden}));
        // The two learned biases of relative-position attention, stored per head: 8 heads of 128
        // for a hidden size of 1024.
        p.push_back(weight(layer + "self_attn.bias_u", {heads, head}));
        p.push_back(weight(layer + "self_attn.bias_v", {heads, head}));
        const auto [convolutionScale, convolutionShift] = norm("norm_conv");
        p.push_back(convolutionScale);
        p.push_back(convolutionShift);
        const std::string conv = layer + "conv.";
        // The output is twice as wide because a gated linear unit halves it again, which brings it
        // back to the `hidden` channels that the depthwise convolution takes.
        p.push_back(weight(conv + "pointwise_conv1.weight", {2 * hidden, hidden, 1}));
        p.push_back(weight.bias(convolutionBias, conv + "pointwise_conv1.bias", 2 * hidden));
        p.push_back(weight(conv + "depthwise_conv.weight", {hidden, 1, encoder.convolutionKernel}));
        p.push_back(weight.bias(convolutionBias, conv + "depthwise_conv.bias", hidden));
        p.push_back(weight(conv + "norm.weight", {hidden}));
        p.push_back(weight(conv + "norm.bias", {hidden}));
        // The running mean and variance mark this as a batch norm, unlike the layer norms around
        // it. Inference normalises with these stored statistics, so they are needed as much as the
        // scale and shift.
        p.push_back(weight(conv + "norm.running_mean", {hidden}));
        p.push_back(weight(conv + "norm.running_var", {hidden}));
        p.push_back(weight(conv + "pointwise_conv2.weight", {hidden, hidden, 1}));
        p.push_back(weight.bias(convolutionBias, conv + "pointwise_conv2.bias", hidden));
        feedForward("feed_forward2", p);
        const auto [outScale, outShift] = norm("norm_out");
        p.push_back(outScale);
        p.push_back(outShift);
        layers.push_back(p);
    }
    module.register_attribute("layers", c10::ListType::create(c10::ListType::ofTensors()), layers);
    return module;
}

// The window the recognizer pads every take to: the usual shapes the
// descriptions give.
constexpr std::int64_t windowSamples = 240000;

// The front end's output is the encoder's input, yet the two sizes come from separate
// configurations. Both converters call this before opening the weights or writing a folder.
void requireMatchingMelBins(const ParakeetFeatureShape& features,
                            const ParakeetEncoderShape& encoder) {
    if (features.melBins != encoder.melBins) {
        throw std::runtime_error("the checkpoint's feature extractor gives " +
                                 std::to_string(features.melBins) +
                                 " mel bins, its encoder reads " + std::to_string(encoder.melBins));
    }
}

// The folders are written one after another, each as soon as its module is ready. A weight that
// can't be read therefore stops the conversion with the earlier folders already on disk.
void convertTransducer(const std::filesystem::path& checkpoint, const std::filesystem::path& out) {
    const ParakeetFeatureShape features = readFeatureShape(checkpoint / "processor_config.json");
    const ParakeetEncoderShape encoder = readEncoderShape(checkpoint / "config.json");
    const ParakeetTransducerShape transducer = readTransducerShape(checkpoint / "config.json");
    requireMatchingMelBins(features, encoder);
    const SafetensorsFile file(checkpoint / "model.safetensors");
    const WeightReader weight(file);
    const std::int64_t window = windowSamples;
    const std::int64_t melCount = melFrames(features, window);
    const std::int64_t frames = encoderFrames(encoder, melCount);
    const std::int64_t mels = features.melBins;

    torch::jit::Module preprocessor = preprocessorModule(features, "audio_signal", "mel");
    writeModelFolder(
        preprocessor, out / "Preprocessor.mlmodelc",
        {feature("audio_signal", "float32", {1, window}, {{1, 1}, {1, longestAudio}}),
         feature("audio_length", "int32", {1})},
        {feature("mel", "float32", {1, mels, melCount}), feature("mel_length", "int32", {1})});

    torch::jit::Module encoderModel = encoderModule(encoder, weight, "encoder.", "Encoder");
    // `encode` is compiled first because the forward defined next calls it, and a script can only
    // call a method the module already has.
    encoderModel.define(encoderMethodsSource(encoder));
    encoderModel.define(transducerEncoderForwardSource());
    writeModelFolder(encoderModel, out / "Encoder.mlmodelc",
                     {feature("mel", "float32", {1, mels, melCount},
                              {{1, 1}, {mels, mels}, {1, melFrames(features, longestAudio)}}),
                      feature("mel_length", "int32", {1})},
                     {feature("encoder", "float32", {1, frames, encoder.hiddenSize}),
                      feature("encoder_length", "int32", {1})});

    const std::int64_t predictionSize = transducer.decoderHiddenSize;
    const std::int64_t vocabulary = transducer.vocabularySize;
    {
        torch::jit::Module decoder("PredictionNetwork");
        decoder.register_buffer("embedding",
                                weight("decoder.embedding.weight", {vocabulary, predictionSize}));
        c10::List<c10::List<at::Tensor>> lstm;
        for (int layer = 0; layer < transducer.decoderLayers; ++layer) {
            const std::string suffix = "_l" + std::to_string(layer);
            // PyTorch stacks the weights of an LSTM's four gates in one matrix, hence the factor
            // 4: a size of 640 gives {2560, 640}. The input and hidden matrices have equal shapes
            // because the embedding is as wide as the hidden state.
            const Shape gates = {4 * predictionSize, predictionSize};
            // Three tensors per layer, not four. PyTorch keeps one bias for the input and one for
            // the hidden state, but both are added to the same gate sum, so their sum gives the
            // same result.
            lstm.push_back(tensorList({
                weight("decoder.lstm.weight_ih" + suffix, gates),
                weight("decoder.lstm.weight_hh" + suffix, gates),
                weight("decoder.lstm.bias_ih" + suffix, {4 * predictionSize}) +
                    weight("decoder.lstm.bias_hh" + suffix, {4 * predictionSize}),
            }));
        }
        decoder.register_attribute("lstm", c10::ListType::create(c10::ListType::ofTensors()), lstm);
        registerTensorList(
            decoder, "projector",
            tensorList(
                {weight("decoder.decoder_projector.weight", {predictionSize, predictionSize}),
                 weight("decoder.decoder_projector.bias", {predictionSize})}));
        decoder.define(decoderSource(transducer));
        // Layers, batch, hidden size: {2, 1, 640} by default. The outputs `h_out` and `c_out` have
        // the shape of `h_in` and `c_in`, so one step's state can be fed to the next.
        const Shape state = {transducer.decoderLayers, 1, predictionSize};
        writeModelFolder(decoder, out / "Decoder.mlmodelc",
                         {feature("targets", "int32", {1, 1}),
                          feature("target_length", "int32", {1}), feature("h_in", "float32", state),
                          feature("c_in", "float32", state)},
                         {feature("decoder", "float32", {1, 1, predictionSize}),
                          feature("h_out", "float32", state), feature("c_out", "float32", state)});
    }
    {
        torch::jit::Module joint("JointNetwork");
        // Only the encoder's projection belongs to this module. The decoder's is part of the
        // prediction network above, so `encoder_step` arrives at the encoder's hidden size and
        // `decoder_step` already at `predictionSize`.
        registerTensorList(
            joint, "encoder_projector",
            tensorList({weight("encoder_projector.weight", {predictionSize, encoder.hiddenSize}),
                        weight("encoder_projector.bias", {predictionSize})}));
        // A single head scores tokens and durations together: 8193 + 5 = 8198 outputs by default.
        const std::int64_t outputs = vocabulary + transducer.durations;
        registerTensorList(joint, "head",
                           tensorList({weight("joint.head.weight", {outputs, predictionSize}),
                                       weight("joint.head.bias", {outputs})}));
        joint.define(jointSource(encoder, transducer, jointTopK));
        // There can't be more candidates than tokens, so a vocabulary of fewer than 64 lowers the
        // size declared for both top-k outputs.
        const std::int64_t topK = std::min<std::int64_t>(jointTopK, vocabulary);
        writeModelFolder(
            joint, out / "JointDecisionv3.mlmodelc",
            {feature("encoder_step", "float32", {1, encoder.hiddenSize, 1}),
             feature("decoder_step", "float32", {1, predictionSize, 1})},
            {feature("token_id", "int32", {1, 1, 1}), feature("token_prob", "float32", {1, 1, 1}),
             feature("duration", "int32", {1, 1, 1}), feature("top_k_ids", "int32", {1, 1, topK}),
             feature("top_k_logits", "float32", {1, 1, topK})});
    }
}

// Follows the same steps as convertTransducer but needs no decoder or joint network, since the
// head that scores the tokens is part of the encoder module. The front end's settings come from
// `preprocessor_config.json` here, not `processor_config.json`.
void convertCtc(const std::filesystem::path& checkpoint, const std::filesystem::path& out) {
    const ParakeetFeatureShape features = readFeatureShape(checkpoint / "preprocessor_config.json");
    const ParakeetEncoderShape encoder = readEncoderShape(checkpoint / "config.json");
    const std::int64_t vocabulary = readCtcVocabularySize(checkpoint / "config.json");
    requireMatchingMelBins(features, encoder);
    const SafetensorsFile file(checkpoint / "model.safetensors");
    const WeightReader weight(file);
    const std::int64_t window = windowSamples;
    const std::int64_t melCount = melFrames(features, window);
    const std::int64_t mels = features.melBins;

    torch::jit::Module frontEnd = preprocessorModule(features, "audio", "melspectrogram_features");
    writeModelFolder(frontEnd, out / "MelSpectrogram.mlmodelc",
                     {feature("audio", "float32", {1, window}, {{1, 1}, {1, longestAudio}}),
                      feature("audio_length", "int32", {1})},
                     {feature("melspectrogram_features", "float32", {1, mels, melCount}),
                      feature("mel_length", "int32", {1})});

    torch::jit::Module encoderModel = encoderModule(encoder, weight, "encoder.", "AudioEncoder");
    // The head is a convolution of width 1, hence the third axis of its weight; it acts on each
    // frame separately. It must be registered before the `define` calls below, whose forward
    // applies it.
    registerTensorList(encoderModel, "ctc_head",
                       tensorList({weight("ctc_head.weight", {vocabulary, encoder.hiddenSize, 1}),
                                   weight("ctc_head.bias", {vocabulary})}));
    encoderModel.define(encoderMethodsSource(encoder));
    encoderModel.define(ctcEncoderForwardSource(encoder));
    // For the usual window the output is [1, 188, vocabulary] with the default shapes. The mel
    // input may have from 1 to 60001 frames, the count for the longest audio.
    writeModelFolder(encoderModel, out / "AudioEncoder.mlmodelc",
                     {feature("melspectrogram_features", "float32", {1, mels, melCount},
                              {{1, 1}, {mels, mels}, {1, melFrames(features, longestAudio)}}),
                      feature("mel_length", "int32", {1})},
                     {feature("ctc_head_raw_output", "float32",
                              {1, encoderFrames(encoder, melCount), vocabulary}),
                      feature("encoder_length", "int32", {1})});
}

} // namespace

void convertParakeetCheckpoint(CheckpointFamily family,
                               const std::filesystem::path& checkpointFolder,
                               const std::filesystem::path& modelsFolder) {
    // Stays in force until the function returns, so arithmetic on the weights, such as adding the
    // LSTM biases, records no gradient history.
    const torch::NoGradGuard noGradients;
    switch (family) {
    case CheckpointFamily::parakeetTdt:
        convertTransducer(checkpointFolder, modelsFolder);
        return;
    case CheckpointFamily::parakeetCtc:
        convertCtc(checkpointFolder, modelsFolder);
        return;
    }
    // Both cases return, so only a family value that the switch doesn't handle gets here.
    throw std::runtime_error("unknown checkpoint family");
}

} // namespace kestrune::ml::torch_module
