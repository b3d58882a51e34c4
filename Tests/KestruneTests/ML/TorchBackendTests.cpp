/*
 * Writes small TorchScript models to a temporary folder, loads them through the shared backend,
 * and compares what forward returns or throws with tables of expected results. The encode and
 * decode helpers translate between lists of floats and the bytes of the three element types, so
 * one set of numbers can serve them all. Input views only point at memory owned by the test, which
 * therefore has to stay alive until forward returns. The last group of tests turns to the loader:
 * which paths it searches, which candidate it opens, and how it reports a module that it cannot
 * use.
 */
#include "Kestrune/ML/TorchBackend.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::ml {
namespace {

using test::EnvironmentOverride;
using test::TestFeature;
using test::TestFeatureType;
using test::TestModel;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Adds two inputs and doubles the first. Integer and half tensors keep their
// element type through both operations.
const TestModel sumAndScaleModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    y = inputs["y"]
    return {"sum": x + y, "scaled": x * 2}
)",
    {{"x", TestFeatureType::float32, {2, 3}}, {"y", TestFeatureType::float32, {2, 3}}},
    {{"sum", TestFeatureType::float32, {2, 3}}, {"scaled", TestFeatureType::float32, {2, 3}}},
};

// Loads a model through the module, as the model layer does.
std::unique_ptr<TorchModel> loadModel(const TestModel& model) {
    const std::filesystem::path folder = test::temporaryTestFolder("model");
    test::writeTorchTestModel(folder, model);
    return sharedTorchBackend().load(folder / test::testModelFileName);
}

// The IEEE half-precision bits of a float that half precision holds exactly
// (zero or a normal number with at most 11 significant bits).
std::uint16_t halfBits(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // The shift moves the sign from bit 31 to bit 15, and the mask drops the exponent bits that
    // move down with it.
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    // Zero has an exponent field of 0, which the change of bias below would turn into -112 instead
    // of 0. Both zeros therefore leave here with nothing but their sign.
    if ((bits & 0x7fffffff) == 0) {
        return sign;
    }
    // A float stores its exponent plus 127 and a half stores it plus 15. For 6.0, which is 1.5
    // times 2 to the power 2, the field goes from 129 to 17.
    const auto exponent = static_cast<std::uint16_t>(((bits >> 23) & 0xff) - 127 + 15);
    // The mantissa shrinks from 23 bits to 10, so the low 13 are cut off without rounding; for the
    // values this function accepts they are zero. For 6.0 the parts are 17 << 10 = 0x4400 and
    // 0x200, which give 0x4600.
    return static_cast<std::uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3ff));
}

// Reverses halfBits for the same limited set of values: 0x4600 becomes 6.0 again. Subnormals,
// infinities and NaN get no special treatment and would come out as ordinary numbers, so test data
// has to avoid them.
float halfValue(std::uint16_t half) {
    const std::uint32_t sign = (half & 0x8000u) << 16;
    if ((half & 0x7fff) == 0) {
        return std::bit_cast<float>(sign);
    }
    // The arithmetic is unsigned, so a field below 15 wraps around at the subtraction and wraps
    // back at the addition. For 0.5 the field is 14, and 14 - 15 + 127 gives 126.
    const std::uint32_t exponent = ((half >> 10) & 0x1fu) - 15 + 127;
    return std::bit_cast<float>(sign | (exponent << 23) | ((half & 0x3ffu) << 13));
}

// Values stored with an element type, for building inputs.
std::vector<std::byte> encode(TensorElementType type, const std::vector<float>& values) {
    std::vector<std::byte> bytes(values.size() * elementSize(type));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The buffer is raw bytes, so each value is placed with memcpy, which needs neither a
        // typed object nor an aligned address at the slot.
        std::byte* slot = bytes.data() + i * elementSize(type);
        if (type == TensorElementType::float32) {
            std::memcpy(slot, &values[i], sizeof(float));
        } else if (type == TensorElementType::float16) {
            const std::uint16_t half = halfBits(values[i]);
            std::memcpy(slot, &half, sizeof half);
        } else {
            // The cast cuts off the fraction, so 60.5 is stored as 60. Expected int32 results must
            // be worked out from the cut values.
            const auto integer = static_cast<std::int32_t>(values[i]);
            std::memcpy(slot, &integer, sizeof integer);
        }
    }
    return bytes;
}

// A buffer's values, whatever its element type.
std::vector<float> decode(const TensorBuffer& buffer) {
    std::vector<float> values;
    // Each case has to ask for exactly the stored type, because values throws std::logic_error on
    // a mismatch. Half values come out as their 16-bit patterns and still need halfValue.
    switch (buffer.elementType()) {
    case TensorElementType::float32:
        for (const float value : buffer.values<float>()) {
            values.push_back(value);
        }
        break;
    case TensorElementType::float16:
        for (const std::uint16_t half : buffer.values<std::uint16_t>()) {
            values.push_back(halfValue(half));
        }
        break;
    case TensorElementType::int32:
        for (const std::int32_t integer : buffer.values<std::int32_t>()) {
            // A float holds integers exactly up to 2 to the power 24, which the integers in these
            // tests stay well below.
            values.push_back(static_cast<float>(integer));
        }
        break;
    }
    return values;
}

// The module as the build leaves it, used by the loader tests as the candidate that exists and can
// be opened.
const std::filesystem::path builtModule =
    std::filesystem::path(DANTREL_BUILD_DIR) / "libkestrune_torch.so";

TEST(TorchTensorBuffer, HoldsZeroedAlignedElementsReadOnlyAsTheirType) {
    struct Case {
        TensorElementType type;
        std::vector<std::int64_t> shape;
        std::size_t byteCount;
    };
    // The byte count is the product of the extents times the element size. An empty shape is a
    // scalar with one element, hence 4 bytes, while a single zero extent, as in {4, 0}, leaves no
    // bytes at all.
    const Case cases[] = {
        {TensorElementType::float32, {2, 3}, 24},
        {TensorElementType::float16, {5}, 10},
        {TensorElementType::int32, {}, 4},
        {TensorElementType::float32, {4, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(elementTypeName(c.type));
        const TensorBuffer buffer(c.type, c.shape);

        EXPECT_EQ(buffer.byteCount(), c.byteCount);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % TensorBuffer::alignment, 0u);
        // Each also accepts an empty list, so for the {4, 0} buffer this line proves nothing and
        // the byte count above is the real check.
        EXPECT_THAT(decode(buffer), testing::Each(0.0f));
        // float16 and int32 are not floats; float32 is not int32 even with the same size.
        if (c.type == TensorElementType::float32) {
            EXPECT_THROW(buffer.values<std::int32_t>(), std::logic_error);
        } else {
            EXPECT_THROW(buffer.values<float>(), std::logic_error);
        }
    }
}

TEST(TorchBackend, RunsForwardOnEachElementType) {
    const std::unique_ptr<TorchModel> model = loadModel(sumAndScaleModel);
    const std::vector<float> x{1, 2, 3, -4, 0.5f, 6};
    const std::vector<float> y{10, 20, 30, 40, 50, 60.5f};
    struct Case {
        TensorElementType type;
        std::vector<float> sum;
        std::vector<float> scaled;
    };
    // The inputs and results fit half precision exactly, for example 66.5 with its 8 significant
    // bits, so float16 shares the float32 expectations and can be compared without a tolerance.
    const Case cases[] = {
        {TensorElementType::float32, {11, 22, 33, 36, 50.5f, 66.5f}, {2, 4, 6, -8, 1, 12}},
        {TensorElementType::float16, {11, 22, 33, 36, 50.5f, 66.5f}, {2, 4, 6, -8, 1, 12}},
        // Stored as integers, 0.5 and 60.5 become 0 and 60.
        {TensorElementType::int32, {11, 22, 33, 36, 50, 66}, {2, 4, 6, -8, 0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(elementTypeName(c.type));
        // The views made below hold only the data pointers, so both byte vectors need names that
        // live past the call to forward.
        const std::vector<std::byte> xBytes = encode(c.type, x);
        const std::vector<std::byte> yBytes = encode(c.type, y);
        const TensorBufferMap outputs =
            model->forward({{"x", TensorView::contiguous(c.type, {2, 3}, xBytes.data())},
                            {"y", TensorView::contiguous(c.type, {2, 3}, yBytes.data())}});

        // An assertion and not an expectation, so a wrong number of outputs ends the test before
        // the lookups by name.
        ASSERT_EQ(outputs.size(), 2u);
        for (const auto& [name, buffer] : outputs) {
            EXPECT_EQ(buffer.elementType(), c.type) << name;
            EXPECT_THAT(buffer.shape(), ElementsAre(2, 3)) << name;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % TensorBuffer::alignment, 0u)
                << name;
        }
        EXPECT_THAT(decode(outputs.at("sum")), ElementsAreArray(c.sum));
        EXPECT_THAT(decode(outputs.at("scaled")), ElementsAreArray(c.scaled));
    }
}

TEST(TorchBackend, ReadsStridedViewsOfTheCallersArray) {
    const std::unique_ptr<TorchModel> model = loadModel(sumAndScaleModel);
    struct Case {
        const char* layout;
        std::vector<float> backing;
        std::vector<std::int64_t> shape;
        std::vector<std::int64_t> strides;
        std::vector<float> x; // the view's elements in row-major order
    };
    // Strides count elements, not bytes. In the transpose, element [i][j] sits at i * 1 + j * 3,
    // so the rows read offsets 0 3, 1 4 and 2 5. A stride of 0 makes both rows start at the same
    // offset.
    const Case cases[] = {
        {"transpose of a 2x3 matrix", {0, 1, 2, 3, 4, 5}, {3, 2}, {1, 3}, {0, 3, 1, 4, 2, 5}},
        {"every other column of a 2x4 matrix",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {2, 2},
         {4, 2},
         {0, 2, 4, 6}},
        {"one row repeated by a zero stride", {1, 2, 3}, {2, 3}, {0, 1}, {1, 2, 3, 1, 2, 3}},
        {"no elements", {}, {0, 3}, {3, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // A constant second input keeps the order of the sums equal to the order in which x was
        // read. In the case without elements this vector is empty too, and its data pointer may be
        // null; a view with no elements has to be accepted all the same.
        const std::vector<float> y(c.x.size(), 100);
        const TensorBufferMap outputs = model->forward(
            {{"x", {TensorElementType::float32, c.shape, c.strides, c.backing.data()}},
             {"y", TensorView::contiguous(TensorElementType::float32, c.shape, y.data())}});

        std::vector<float> sum;
        std::vector<float> scaled;
        for (const float value : c.x) {
            sum.push_back(value + 100);
            scaled.push_back(value * 2);
        }
        EXPECT_EQ(outputs.at("sum").shape(), c.shape);
        EXPECT_THAT(outputs.at("sum").values<float>(), ElementsAreArray(sum));
        EXPECT_THAT(outputs.at("scaled").values<float>(), ElementsAreArray(scaled));
    }
}

TEST(TorchBackend, HandsInputsOverWithoutCopying) {
    // Models must not write into their inputs; this one does, to show that
    // the module sees the caller's own memory through the view's strides.
    const std::unique_ptr<TorchModel> model = loadModel({R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    x[0] = x[0] + 100
    return {"x": x}
)",
                                                         {},
                                                         {}});
    std::vector<float> backing{0, 1, 2, 3, 4, 5};
    const TensorBufferMap outputs =
        model->forward({{"x", {TensorElementType::float32, {3, 2}, {1, 3}, backing.data()}}});

    // Row 0 of the view covers offsets 0 and 3 of the array, so just 0 and 3 grow by 100. A
    // private copy would have left the array unchanged, and ignored strides would have changed
    // offsets 0 and 1.
    EXPECT_THAT(backing, ElementsAre(100, 1, 2, 103, 4, 5));
    // The output is the input tensor itself, yet the buffer lists it in the row-major order of the
    // view: 100 103, then 1 4, then 2 5.
    EXPECT_THAT(outputs.at("x").values<float>(), ElementsAre(100, 103, 1, 4, 2, 5));
}

TEST(TorchBackend, ConvertsOutputsToTheInterfaceElementTypes) {
    const std::unique_ptr<TorchModel> model = loadModel({R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {
        "argmax": torch.argmax(x, dim=1),
        "positive": x > 0,
        "double": x.double() / 4,
        "transposed": x.t()
    }
)",
                                                         {},
                                                         {}});
    const std::vector<float> x{1, -2, 3, 4, 5, -6};
    const TensorBufferMap outputs = model->forward(
        {{"x", TensorView::contiguous(TensorElementType::float32, {2, 3}, x.data())}});

    struct Case {
        const char* name;
        TensorElementType type;
        std::vector<std::int64_t> shape;
        std::vector<float> values;
    };
    // Torch yields int64 for argmax, bool for the comparison and float64 for the division, and the
    // backend narrows these to int32, int32 and float32. The rows are {1, -2, 3} and {4, 5, -6},
    // so the largest values sit at columns 2 and 1. Quarters are exact in binary, so the narrowed
    // values compare exactly. The transpose checks that a result with swapped strides is written
    // out in row-major order.
    const Case cases[] = {
        {"argmax", TensorElementType::int32, {2}, {2, 1}},
        {"positive", TensorElementType::int32, {2, 3}, {1, 0, 1, 1, 1, 0}},
        {"double", TensorElementType::float32, {2, 3}, {0.25f, -0.5f, 0.75f, 1, 1.25f, -1.5f}},
        {"transposed", TensorElementType::float32, {3, 2}, {1, 4, -2, 5, 3, -6}},
    };
    // The lookups below would not notice an extra output, so the count is compared first.
    ASSERT_EQ(outputs.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TensorBuffer& output = outputs.at(c.name);
        EXPECT_EQ(output.elementType(), c.type);
        EXPECT_EQ(output.shape(), c.shape);
        EXPECT_THAT(decode(output), ElementsAreArray(c.values));
    }
}

TEST(TorchBackend, RunsOneModelFromSeveralThreads) {
    const std::unique_ptr<TorchModel> model = loadModel(sumAndScaleModel);
    constexpr int threadCount = 4;
    constexpr int runsPerThread = 25;
    // One counter per thread. Each thread writes only its own element, so the counting needs no
    // lock.
    std::vector<int> correctRuns(threadCount, 0);
    {
        // The threads live in an inner block because jthread joins in its destructor. Leaving the
        // block waits for them all, so the counters are final when they are read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The loop variable changes while the threads run, so each one captures its own copy
            // of t. Everything else outlives the threads and is captured by reference.
            threads.emplace_back([&, t] {
                for (int run = 0; run < runsPerThread; ++run) {
                    // Every run of every thread gets its own numbers: thread 2 in run 3 adds
                    // {2003, 2004} and {1, 2} and expects {2004, 2006}. A result mixed up between
                    // threads would therefore not be counted.
                    const auto base = static_cast<float>(t * 1000 + run);
                    const std::vector<float> x{base, base + 1};
                    const std::vector<float> y{1, 2};
                    const TensorBufferMap outputs = model->forward(
                        {{"x", TensorView::contiguous(TensorElementType::float32, {2}, x.data())},
                         {"y", TensorView::contiguous(TensorElementType::float32, {2}, y.data())}});
                    const auto sum = outputs.at("sum").values<float>();
                    if (sum[0] == base + 1 && sum[1] == base + 3) {
                        ++correctRuns[t];
                    }
                }
            });
        }
    }
    EXPECT_THAT(correctRuns, testing::Each(runsPerThread));
}

TEST(TorchBackendErrors, LoadFailuresNameTheFileAndTheReason) {
    const std::filesystem::path folder = test::temporaryTestFolder("files");
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the text is on disk before load
    // opens the file.
    std::ofstream(folder / "garbage.pt") << "not a TorchScript archive";
    // This is valid TorchScript that can be written and read back; only the signature of its
    // forward differs from what load accepts.
    test::writeTorchTestModel(folder / "tensor-model", {R"(
def forward(self, x: Tensor) -> Tensor:
    return x * 2
)",
                                                        {},
                                                        {}});
    struct Case {
        const char* description;
        std::filesystem::path file;
        std::string reason;
    };
    // The second and fourth cases both rely on the writer having created the tensor-model folder
    // with model.pt inside it. Without them the reason would be a missing file.
    const Case cases[] = {
        {"missing file", folder / "missing" / "model.pt", "does not exist"},
        {"folder in place of the file", folder / "tensor-model", "is not a file"},
        {"not a TorchScript file", folder / "garbage.pt", "could not be read"},
        {"forward without dictionaries", folder / "tensor-model" / "model.pt",
         "instead of forward(Dict[str, Tensor]) -> Dict[str, Tensor]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            sharedTorchBackend().load(c.file);
            // Reached only if load throws nothing. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const TorchBackendError& error) {
            EXPECT_THAT(error.what(), HasSubstr("\"" + c.file.string() + "\""));
            EXPECT_THAT(error.what(), HasSubstr(c.reason));
        }
    }
}

TEST(TorchBackendErrors, ForwardFailuresBecomeBackendErrors) {
    // The sum of x picks the branch. {1, 2} sums to 3 and goes on to need y, while {1000, 2000}
    // sums to 3000 and returns 64-bit integers from 10000000000 up, beyond the int32 limit of
    // 2147483647.
    const std::unique_ptr<TorchModel> model = loadModel({R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    if bool(x.sum() > 1000):
        return {"wide": x.long() * 10000000}
    return {"y": x + inputs["y"]}
)",
                                                         {},
                                                         {}});
    const std::vector<float> small{1, 2};
    const std::vector<float> large{1000, 2000};
    const auto contiguous = [](const std::vector<float>& values) {
        return TensorView::contiguous(TensorElementType::float32, {2}, values.data());
    };
    struct Case {
        const char* description;
        // These views point into the two vectors above, which have to outlive the table.
        TensorViewMap inputs;
        std::string message;
    };
    // The first three cases fail while the model runs or its output is converted, the others
    // because of the view itself. The negative stride starts at the second element, so its offsets
    // stay inside the array and the sign alone is the reason for the refusal. All cases share one
    // model, so a failed run must not spoil the next.
    const Case cases[] = {
        {"input the model needs is missing", {{"x", contiguous(small)}}, "could not be run"},
        {"shapes the model cannot combine",
         {{"x", contiguous(small)},
          {"y", TensorView::contiguous(TensorElementType::float32, {3}, small.data())}},
         "could not be run"},
        {"integer output beyond int32", {{"x", contiguous(large)}}, "do not fit into int32"},
        {"strides that do not match the shape",
         {{"x", {TensorElementType::float32, {2}, {1, 1}, small.data()}}},
         "The input \"x\" has 1 dimensions but 2 strides."},
        {"negative stride",
         {{"x", {TensorElementType::float32, {2}, {-1}, small.data() + 1}}},
         "The input \"x\" has a negative stride in dimension 0."},
        {"no data", {{"x", {TensorElementType::float32, {2}, {1}, nullptr}}}, "has no data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            model->forward(c.inputs);
            ADD_FAILURE() << "ran";
        } catch (const TorchBackendError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST(TorchBackendLoader, SearchesTheConfiguredModuleThenBesideAndBelowTheProgram) {
    // On Linux this link names the running executable, so the expected paths depend on where the
    // program lies and not on the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path besideProgram = program.parent_path() / "libkestrune_torch.so";
    // Paths compare element by element, so the dot-dot part has to be folded away first:
    // /a/bin/../lib becomes /a/lib.
    const std::filesystem::path installed =
        (program.parent_path() / "../lib/dantrel/libkestrune_torch.so").lexically_normal();
    {
        const EnvironmentOverride configured("KESTRUNE_TORCH_MODULE", "/opt/torch/module.so");
        EXPECT_THAT(torchModuleSearchPaths(),
                    ElementsAre("/opt/torch/module.so", besideProgram, installed));
    }
    {
        // An empty value counts as not configured: the list must hold no empty path in front of
        // the other two.
        const EnvironmentOverride empty("KESTRUNE_TORCH_MODULE", "");
        EXPECT_THAT(torchModuleSearchPaths(), ElementsAre(besideProgram, installed));
    }
}

TEST(TorchBackendLoader, OpensTheFirstCandidateThatExists) {
    const std::filesystem::path missing =
        test::temporaryTestFolder("missing") / "libkestrune_torch.so";
    TorchBackend& backend = openTorchBackend({missing, builtModule});

    // Opening the module by its path has to lead to the same object that the shared accessor hands
    // out, not to a second backend.
    EXPECT_EQ(&backend, &sharedTorchBackend());
}

TEST(TorchBackendLoader, ReportsAModuleThatIsMissingOrBroken) {
    const std::filesystem::path folder = test::temporaryTestFolder("modules");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "text.so") << "not a shared object";
    // Looks up the file of the library that contains dlopen. It is a real shared object that loads
    // but lacks the entry point, so the last case needs no library of its own.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&dlopen), &libc), 0);

    struct Case {
        const char* description;
        std::vector<std::filesystem::path> candidates;
        std::vector<std::string> fragments;
    };
    // In the third case a good module follows the broken one and must not be used: the first
    // candidate that exists decides, and its failure is reported. Files that do not exist are
    // passed over, and if none is left the message lists every path tried in order.
    const Case cases[] = {
        {"no candidate exists",
         {folder / "a.so", folder / "b.so"},
         {"(libkestrune_torch.so) is not installed",
          "\"" + (folder / "a.so").string() + "\", \"" + (folder / "b.so").string() + "\""}},
        {"no candidates", {}, {"is not installed; there was no place to look for it."}},
        {"not a shared object",
         {folder / "text.so", builtModule},
         {"\"" + (folder / "text.so").string() + "\" could not be loaded"}},
        {"a library without the entry point",
         {libc.dli_fname},
         {"has no entry point kestrune_torch_backend"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            openTorchBackend(c.candidates);
            ADD_FAILURE() << "opened";
        } catch (const TorchBackendError& error) {
            for (const std::string& fragment : c.fragments) {
                EXPECT_THAT(error.what(), HasSubstr(fragment));
            }
        }
    }
}

} // namespace
} // namespace kestrune::ml
