// The real-time factor of a StyleTTS2 synthesis of 256 token ids (512
// acoustic frames, 153,600 samples at 24 kHz) through
// StyleTTS2Synthesizer::synthesize: the padded and noise inputs, the eight
// model predictions, the style blend, the durations, the alignment and its
// two products, the transposition, the shifts and the tail trim. Beside it,
// the same eight TorchScript modules run directly with TorchModel::forward
// on the tensors the chain hands each stage (worked out once at start-up),
// plus the two cblas_sgemm products of the alignment the synthesis must
// compute. The synthesizer should stay within 5% (and 2 ms per call) of the
// direct run.
//
// The stages are the test tree's StyleTTS2 stages, each with a fixed amount
// of extra work (a chain of matrix products), written at start-up with the
// test model writer. The "RTF" counter is seconds of computing per second of
// audio. Compare the medians of
//   StyleTTS2SynthesisBenchmark --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.h"
#include "Support/SynthesisBenchmark.h"
#include "TTS/StyleTTS2/StyleTTS2TestModels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kestrune;
using std::filesystem::path;
using Shape = std::vector<std::int64_t>;

// The token count sets the size of nearly every tensor below. It also matches the `t256` models
// named in prepareDirectRun, so a different count needs different bundle names there.
constexpr std::int64_t tokenCount = 256;
constexpr std::int64_t melFrames = 200;
// The work every stage does on top of its own: `fixedLoadProducts`
// products of two 256 x 256 matrices.
constexpr int fixedLoadSide = 256;
// Each entry starts at 1/256 and a product sums 256 terms of 1/65,536, which is 1/256 again. The
// values therefore neither grow nor fade however many products are chained, and the final sum
// stays at about 256, so the assertion holds.
constexpr int fixedLoadProducts = 4;

// Splices the extra work in as the first statements of the function body by editing the
// TorchScript source. The inserted lines are indented by four spaces to fit that body. Only the
// first match of the header is used, and a stage without it throws, so no stage goes unloaded
// unnoticed.
test::TestModel withFixedLoad(test::TestModel model) {
    const std::string header = "-> Dict[str, Tensor]:\n";
    const std::size_t body = model.source.find(header);
    if (body == std::string::npos) {
        throw std::logic_error("unexpected stage source");
    }
    const std::string side = std::to_string(fixedLoadSide);
    // The assertion keeps the products from being optimised away.
    model.source.insert(body + header.size(), "    load = torch.full((" + side + ", " + side +
                                                  "), 1.0 / " + side + ")\n    for _ in range(" +
                                                  std::to_string(fixedLoadProducts) +
                                                  "):\n        load = torch.mm(load, load)\n"
                                                  "    assert bool(load.sum() > 0.0)\n");
    return model;
}

// The number of values must equal the product of the shape, because the copy length comes from
// `values` alone. For example, {1, 1, 80, 200} takes the 16,000 floats of `mel`.
ml::TensorBuffer floatBuffer(const std::vector<float>& values, Shape shape) {
    ml::TensorBuffer buffer(ml::TensorElementType::float32, std::move(shape));
    std::memcpy(buffer.data(), values.data(), values.size() * sizeof(float));
    return buffer;
}

ml::TensorBuffer intBuffer(const std::vector<std::int32_t>& values, Shape shape) {
    ml::TensorBuffer buffer(ml::TensorElementType::int32, std::move(shape));
    std::memcpy(buffer.data(), values.data(), values.size() * sizeof(std::int32_t));
    return buffer;
}

// Copies the data out, so the result outlives the output map, which is often a temporary at the
// call site. The shape is lost; callers recover the missing dimension by dividing the size by the
// token count.
std::vector<float> floatsOf(const ml::TensorBuffer& buffer) {
    const std::span<const float> values = buffer.values<float>();
    return {values.begin(), values.end()};
}

// One stage run directly: its module and the inputs the chain gives it.
struct DirectStage {
    std::unique_ptr<ml::TorchModel> module;
    ml::TensorBufferMap inputs;
    // Taken from the buffers in `inputs`, which must stay alive and unchanged for as long as the
    // stage is run. Preparing them once keeps tensor building out of the timed direct run.
    ml::TensorViewMap views;

    ml::TensorBufferMap run() const { return module->forward(views); }
};

struct StyleTTS2Bench {
    // The three paths are initialised from one another in declaration order, so they must not be
    // reordered.
    path root = std::filesystem::temp_directory_path() / "kestrune-bench-styletts2";
    path models = root / "models";
    path folder = models / "styletts2";
    std::vector<std::int32_t> ids = std::vector<std::int32_t>(tokenCount, 1);
    std::vector<float> mel = std::vector<float>(80 * melFrames, 0.25F);

    std::shared_ptr<StyleTTS2ModelStore> store;
    std::unique_ptr<StyleTTS2Synthesizer> synthesizer;
    double audioSeconds = 0;

    std::vector<DirectStage> stages;
    // The two aligned products: features [channels, n] × alignment [n, F].
    std::vector<float> dT, tEn, alignment;
    std::int64_t dChannels = 0, tChannels = 0, frames = 0;

    StyleTTS2Bench() {
        // Starts from an empty folder, so bundles left by an earlier run cannot mix with the ones
        // written below.
        static_cast<void>(std::filesystem::remove_all(root));
        // Nothing is downloaded; should anything try, it reaches no one.
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
        // The environment has to be complete before the store loads its models and before `stage`
        // first asks for the shared Torch backend.
        setenv("KESTRUNE_TORCH_MODULE", KESTRUNE_TORCH_MODULE_FILE, 1);
        // The store and `stage` both load these same files, so the two benchmarks carry an
        // identical fixed load.
        for (const auto& [name, model] : test::styleTTS2::modelSet()) {
            test::writeTorchTestModel(folder / name, withFixedLoad(model));
        }
        store = std::make_shared<StyleTTS2ModelStore>(models, ml::MLComputeUnits::cpuOnly);
        store->loadIfNeeded();
        synthesizer = std::make_unique<StyleTTS2Synthesizer>(store);
        // One full synthesis gives the audio length that both benchmarks divide by: 153,600
        // samples / 24,000 = 6.4 s.
        audioSeconds = static_cast<double>(synthesize().size()) / 24000.0;
        prepareDirectRun();
    }

    std::vector<float> synthesize() const {
        // The two blend factors and the seed are repeated in prepareDirectRun. Change them in both
        // places, or the direct stages get different tensors from those of the synthesizer.
        return synthesizer->synthesize(ids, mel, melFrames, 0.3F, 0.7F, 42);
    }

    // Runs one stage on `inputs`, keeps it for the direct run and returns
    // its outputs.
    ml::TensorBufferMap stage(const std::string& bundle, ml::TensorBufferMap inputs) {
        DirectStage direct{
            ml::sharedTorchBackend().load(folder / bundle / ml::MLModel::modelFileName),
            std::move(inputs),
            {}};
        // Views are made from `direct.inputs`, after the move, because the parameter no longer
        // holds the buffers.
        for (const auto& [name, buffer] : direct.inputs) {
            direct.views.emplace(name, buffer.view());
        }
        ml::TensorBufferMap outputs = direct.run();
        // Stages are kept in call order, and runDirect replays them in that order.
        stages.push_back(std::move(direct));
        return outputs;
    }

    // Walks the chain once, feeding the outputs of one stage into the inputs of later ones, so the
    // order of the blocks follows the data. A second call would append all stages again and double
    // the direct run.
    void prepareDirectRun() {
        const std::int64_t n = tokenCount;
        ml::TensorBufferMap textInputs;
        textInputs.emplace("tokens", intBuffer(ids, {1, n}));
        textInputs.emplace("input_lengths", intBuffer({static_cast<std::int32_t>(n)}, {1}));
        // All 256 positions hold a token, so there is no padding to mark: this mask is all zeros,
        // while the attention mask below is all ones.
        textInputs.emplace("text_mask", floatBuffer(std::vector<float>(n, 0.0F), {1, n}));
        tEn = floatsOf(stage("text_encoder_fp16.mlmodelc", std::move(textInputs)).at("t_en"));
        tChannels = static_cast<std::int64_t>(tEn.size()) / n;

        ml::TensorBufferMap bertInputs;
        bertInputs.emplace("tokens", intBuffer(ids, {1, n}));
        bertInputs.emplace("attention_mask", intBuffer(std::vector<std::int32_t>(n, 1), {1, n}));
        const ml::TensorBufferMap bert = stage("bert_fp16_t256.mlmodelc", std::move(bertInputs));
        const std::vector<float> bertDur = floatsOf(bert.at("bert_dur"));
        const std::vector<float> dEn = floatsOf(bert.at("d_en"));

        ml::TensorBufferMap refInputs;
        refInputs.emplace("mel", floatBuffer(mel, {1, 1, 80, melFrames}));
        const std::vector<float> refS =
            floatsOf(stage("ref_encoder_fp16.mlmodelc", std::move(refInputs)).at("ref_s"));

        // Both noise inputs draw from one generator. The 256 initial values must be taken before
        // the 1,024 auxiliary ones (4 x 256), since swapping the draws would change both tensors.
        StyleTTS2NoiseSource noise(42);
        ml::TensorBufferMap samplerInputs;
        samplerInputs.emplace("noise_init", floatBuffer(noise.nextGaussianArray(256), {1, 1, 256}));
        samplerInputs.emplace("noises_aux",
                              floatBuffer(noise.nextGaussianArray(1024), {4, 1, 1, 256}));
        samplerInputs.emplace(
            "embedding",
            floatBuffer(bertDur, {1, n, static_cast<std::int64_t>(bertDur.size()) / n}));
        samplerInputs.emplace("features", floatBuffer(refS, {1, 256}));
        const std::vector<float> sPred =
            floatsOf(stage("fused_diffusion_sampler_fp16_t256.mlmodelc", std::move(samplerInputs))
                         .at("s_pred"));
        // The blend yields two halves with different users: `s128` goes to the duration and
        // prosody stages, `ref128` to the two decoder stages.
        const StyleTTS2GlueOps::BlendedStyle style =
            StyleTTS2GlueOps::blendStyle(sPred, refS, 0.3F, 0.7F);

        ml::TensorBufferMap durationInputs;
        // Here the channels come before the tokens, the reverse of the `embedding` input above,
        // though both take their channel count from the size divided by n.
        durationInputs.emplace("d_en",
                               floatBuffer(dEn, {1, static_cast<std::int64_t>(dEn.size()) / n, n}));
        durationInputs.emplace("s", floatBuffer(style.s128, {1, 128}));
        durationInputs.emplace("text_mask", floatBuffer(std::vector<float>(n, 0.0F), {1, n}));
        const ml::TensorBufferMap durations =
            stage("duration_predictor_fp16.mlmodelc", std::move(durationInputs));
        const std::vector<float> d = floatsOf(durations.at("d_pred"));
        dChannels = static_cast<std::int64_t>(d.size()) / n;
        const std::vector<float> logits = floatsOf(durations.at("duration_logits"));
        std::vector<std::int64_t> lengths;
        const std::int64_t classes = static_cast<std::int64_t>(logits.size()) / n;
        // A token's duration is the sum of the sigmoids of its logits, rounded. Four logits of 0
        // give 4 x 0.5 = 2 frames. Strongly negative logits sum to nearly 0 and round to 0, which
        // the maximum raises to 1, so no token vanishes from the alignment.
        for (std::int64_t token = 0; token < n; ++token) {
            float sum = 0.0F;
            for (std::int64_t c = 0; c < classes; ++c) {
                sum += 1.0F /
                       (std::exp(-logits[static_cast<std::size_t>(token * classes + c)]) + 1.0F);
            }
            lengths.push_back(std::max<std::int64_t>(1, std::lround(sum)));
        }
        const StyleTTS2GlueOps::Alignment aligned = StyleTTS2GlueOps::buildAlignmentMatrix(lengths);
        alignment = aligned.matrix;
        frames = aligned.totalFrames;
        // `d` is laid out as [n, channels], but the aligned product needs the tokens as its inner
        // dimension. `tEn` already has the channels first and is used as it is.
        dT = StyleTTS2GlueOps::transposeLast2D(d, n, dChannels);
        const std::vector<float> en = StyleTTS2GlueOps::hifiganShift(
            StyleTTS2GlueOps::matmulAligned(dT, dChannels, n, alignment, frames), dChannels,
            frames);
        const std::vector<float> asr = StyleTTS2GlueOps::hifiganShift(
            StyleTTS2GlueOps::matmulAligned(tEn, tChannels, n, alignment, frames), tChannels,
            frames);

        ml::TensorBufferMap prosodyInputs;
        prosodyInputs.emplace("en", floatBuffer(en, {1, dChannels, frames}));
        prosodyInputs.emplace("s", floatBuffer(style.s128, {1, 128}));
        const ml::TensorBufferMap prosody =
            stage("fused_f0n_har_source.mlmodelc", std::move(prosodyInputs));
        const std::vector<float> f0 = floatsOf(prosody.at("F0_pred"));
        const std::vector<float> nPred = floatsOf(prosody.at("N_pred"));
        const std::vector<float> har = floatsOf(prosody.at("har_source"));

        ml::TensorBufferMap preInputs;
        preInputs.emplace("asr", floatBuffer(asr, {1, tChannels, frames}));
        preInputs.emplace("f0_pred", floatBuffer(f0, {1, static_cast<std::int64_t>(f0.size())}));
        preInputs.emplace("n_pred",
                          floatBuffer(nPred, {1, static_cast<std::int64_t>(nPred.size())}));
        preInputs.emplace("ref", floatBuffer(style.ref128, {1, 128}));
        const std::vector<float> xPre =
            floatsOf(stage("decoder_pre_fp16.mlmodelc", std::move(preInputs)).at("x_pre"));

        ml::TensorBufferMap upsampleInputs;
        // The 512 is the channel count and not the frame count, which happens to be 512 too. The
        // time axis is twice the frames, so 512 frames make 1,024 columns.
        upsampleInputs.emplace("x_pre", floatBuffer(xPre, {1, 512, 2 * frames}));
        upsampleInputs.emplace("ref", floatBuffer(style.ref128, {1, 128}));
        upsampleInputs.emplace("har_source",
                               floatBuffer(har, {1, 1, static_cast<std::int64_t>(har.size())}));
        // The outputs are dropped because no later stage needs them; the call is there to add the
        // last stage to the direct run.
        stage("decoder_upsample_fp16.mlmodelc", std::move(upsampleInputs));
    }

    void runDirect() const {
        for (const DirectStage& direct : stages) {
            benchmark::DoNotOptimize(direct.run());
        }
        // These products are timed for their cost only. The stages above already ran on inputs
        // prepared from the same products at start-up, so `en` and `asr` feed nothing here.
        const BlasLibrary& blas = BlasLibrary::shared();
        std::vector<float> en(static_cast<std::size_t>(dChannels * frames));
        std::vector<float> asr(static_cast<std::size_t>(tChannels * frames));
        const auto n = static_cast<int>(tokenCount);
        const auto f = static_cast<int>(frames);
        // In row-major order the leading dimensions are row lengths: n for the features, f for the
        // alignment and the result. The beta of 0 means the result overwrites `en` instead of
        // adding to it.
        blas.sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(dChannels), f, n,
                   1.0F, dT.data(), n, alignment.data(), f, 0.0F, en.data(), f);
        blas.sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(tChannels), f, n,
                   1.0F, tEn.data(), n, alignment.data(), f, 0.0F, asr.data(), f);
        benchmark::DoNotOptimize(en.data());
        benchmark::DoNotOptimize(asr.data());
    }
};

// Built on the first call and shared by both benchmarks, so whichever is selected, the models are
// written and loaded once. The benchmarks call it before measuring, which keeps this set-up out of
// the timings.
StyleTTS2Bench& bench() {
    static StyleTTS2Bench instance;
    return instance;
}

// TorchScript profiles and optimises a module over its first runs; every
// benchmark starts after them.
constexpr int warmUpRuns = 5;

// The direct run yields no trimmed audio of its own, so it is given the synthesizer's length. With
// the same divisor, the two RTF figures differ only by computing time.
void BM_StyleTTS2StagesDirect(benchmark::State& state) {
    const StyleTTS2Bench& styleTTS2 = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, styleTTS2.audioSeconds,
                                     [&] { styleTTS2.runDirect(); });
}
BENCHMARK(BM_StyleTTS2StagesDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each call repeats the whole chain with the same ids, reference and seed, so the work does not
// vary between iterations.
void BM_StyleTTS2Synthesizer(benchmark::State& state) {
    const StyleTTS2Bench& styleTTS2 = bench();
    dantrel::bench::measureSynthesis(state, warmUpRuns, styleTTS2.audioSeconds,
                                     [&] { benchmark::DoNotOptimize(styleTTS2.synthesize()); });
}
BENCHMARK(BM_StyleTTS2Synthesizer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
