#pragma once

// The interface between Kestrune and its LibTorch back end.
//
// LibTorch lives in a module of its own (libkestrune_torch.so) that Kestrune
// opens with dlopen the first time a model is loaded, so nothing that links
// Kestrune pays LibTorch's start-up cost. Everything in this header is plain
// C++ and is compiled into both sides; no LibTorch type appears in it.
//
// Failures cross the boundary as data, never as exceptions: the module
// implements the noexcept `do...` functions, which return a TorchOutcome, and
// the public functions (defined in Kestrune) turn a failed outcome into a
// TorchBackendError. An exception type thrown by the module and caught by
// Kestrune would have to be matched by typeinfo across two separately linked
// images, one of them built with hidden visibility; returning the message
// keeps that question from ever arising.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrune::ml {

// The element types a tensor may hold on either side of the boundary.
enum class TensorElementType : std::uint8_t {
    float32,
    float16,
    int32,
};

// The size of one element in bytes.
constexpr std::size_t elementSize(TensorElementType type) {
    switch (type) {
    case TensorElementType::float32:
    case TensorElementType::int32:
        return 4;
    case TensorElementType::float16:
        return 2;
    }
    return 0;
}

// The name used in messages.
constexpr std::string_view elementTypeName(TensorElementType type) {
    switch (type) {
    case TensorElementType::float32:
        return "float32";
    case TensorElementType::float16:
        return "float16";
    case TensorElementType::int32:
        return "int32";
    }
    return "unknown";
}

// The number of elements a shape holds (1 for a scalar's empty shape).
inline std::int64_t elementCount(std::span<const std::int64_t> shape) {
    std::int64_t count = 1;
    for (const std::int64_t dimension : shape) {
        count *= dimension;
    }
    return count;
}

// Row-major strides, in elements, for a shape.
inline std::vector<std::int64_t> contiguousStrides(std::span<const std::int64_t> shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i > 1; --i) {
        strides[i - 2] = strides[i - 1] * shape[i - 1];
    }
    return strides;
}

// A caller's array as the model sees it, without owning or copying it.
// Strides are counted in elements and may describe any layout LibTorch can
// address (non-negative; zero repeats an element along a dimension). The
// data must stay valid for the duration of the call; models must not write
// into their inputs.
struct TensorView {
    TensorElementType elementType = TensorElementType::float32;
    std::vector<std::int64_t> shape;
    std::vector<std::int64_t> strides;
    const void* data = nullptr;

    // A view of densely packed, row-major data.
    static TensorView contiguous(TensorElementType type, std::vector<std::int64_t> shape,
                                 const void* data) {
        std::vector<std::int64_t> strides = contiguousStrides(shape);
        return {type, std::move(shape), std::move(strides), data};
    }
};

// A tensor the back end hands back: its own contiguous, row-major storage,
// aligned to 64 bytes.
class TensorBuffer {
public:
    static constexpr std::size_t alignment = 64;

    // Zero-filled storage for a tensor of this type and shape.
    TensorBuffer(TensorElementType type, std::vector<std::int64_t> shape)
        : elementType_(type)
        , shape_(std::move(shape))
        , byteCount_(static_cast<std::size_t>(kestrune::ml::elementCount(shape_)) *
                     elementSize(type))
        , storage_(allocate(byteCount_)) {}

    TensorElementType elementType() const { return elementType_; }
    const std::vector<std::int64_t>& shape() const { return shape_; }
    std::int64_t elementCount() const { return kestrune::ml::elementCount(shape_); }
    std::size_t byteCount() const { return byteCount_; }

    std::byte* data() { return storage_.get(); }
    const std::byte* data() const { return storage_.get(); }

    // The elements as T: float for float32, std::int32_t for int32 and
    // std::uint16_t (the raw IEEE half-precision bits) for float16.
    template <typename T>
    std::span<const T> values() const {
        checkValueType<T>();
        return {reinterpret_cast<const T*>(data()), static_cast<std::size_t>(elementCount())};
    }
    template <typename T>
    std::span<T> values() {
        checkValueType<T>();
        return {reinterpret_cast<T*>(data()), static_cast<std::size_t>(elementCount())};
    }

    TensorView view() const { return TensorView::contiguous(elementType_, shape_, data()); }

private:
    struct AlignedDelete {
        void operator()(std::byte* bytes) const {
            ::operator delete[](bytes, std::align_val_t{alignment});
        }
    };
    using Storage = std::unique_ptr<std::byte[], AlignedDelete>;

    static Storage allocate(std::size_t byteCount) {
        // Whole cache lines, at least one, so vector code may read past the end.
        const std::size_t size =
            std::max(alignment, (byteCount + alignment - 1) / alignment * alignment);
        Storage storage(
            static_cast<std::byte*>(::operator new[](size, std::align_val_t{alignment})));
        std::memset(storage.get(), 0, size);
        return storage;
    }

    template <typename T>
    void checkValueType() const {
        using Value = std::remove_const_t<T>;
        constexpr TensorElementType expected =
            std::is_same_v<Value, float>          ? TensorElementType::float32
            : std::is_same_v<Value, std::int32_t> ? TensorElementType::int32
                                                  : TensorElementType::float16;
        static_assert(std::is_same_v<Value, float> || std::is_same_v<Value, std::int32_t> ||
                          std::is_same_v<Value, std::uint16_t>,
                      "TensorBuffer values are float, std::int32_t or std::uint16_t");
        if (expected != elementType_) {
            throw std::logic_error("TensorBuffer: reading " +
                                   std::string(elementTypeName(elementType_)) + " elements as " +
                                   std::string(elementTypeName(expected)));
        }
    }

    TensorElementType elementType_;
    std::vector<std::int64_t> shape_;
    std::size_t byteCount_;
    Storage storage_;
};

// A caller's array that a model writes one of its outputs into, element by
// element through the strides (counted in elements, non-negative), without
// owning it. The memory must stay valid for the duration of the call.
struct TensorTarget {
    TensorElementType elementType = TensorElementType::float32;
    std::vector<std::int64_t> shape;
    std::vector<std::int64_t> strides;
    void* data = nullptr;
};

using TensorViewMap = std::map<std::string, TensorView, std::less<>>;
using TensorBufferMap = std::map<std::string, TensorBuffer, std::less<>>;
using TensorTargetMap = std::map<std::string, TensorTarget, std::less<>>;

// The one error the back end reports: a model that cannot be loaded or run,
// or a back end that cannot be found.
class TorchBackendError : public std::runtime_error {
public:
    explicit TorchBackendError(const std::string& message);
    ~TorchBackendError() override;
};

// The result of a call into the module: a value, or the message of the
// failure that prevented it.
template <typename T>
struct TorchOutcome {
    std::optional<T> value;
    std::string error;

    static TorchOutcome success(T result) { return {std::move(result), {}}; }
    static TorchOutcome failure(std::string message) { return {std::nullopt, std::move(message)}; }
};

// A TorchScript module loaded by the back end. Its `forward` takes and
// returns Dict[str, Tensor]. Loaded models are immutable and may be run
// from several threads at once.
class TorchModel {
public:
    TorchModel() = default;
    TorchModel(const TorchModel&) = delete;
    TorchModel& operator=(const TorchModel&) = delete;
    virtual ~TorchModel() = default;

    // Runs the module on the inputs and returns its outputs as owned
    // buffers. Outputs of an element type the interface lacks come back
    // converted: integer and boolean tensors as int32, other floating-point
    // tensors as float32. Throws TorchBackendError when an input view is
    // malformed or the module fails.
    TensorBufferMap forward(const TensorViewMap& inputs) const;

    // Whether the model can write its outputs straight into caller arrays
    // (forwardInto), so a run needs no buffers of its own. LibTorch modules
    // cannot: they return new tensors.
    virtual bool writesIntoTargets() const noexcept { return false; }

    // Runs the module on the inputs and writes every output into the
    // target of its name, whose element type and shape are the output's.
    // Only for models that writesIntoTargets(). The targets do not overlap
    // the inputs. Throws TorchBackendError when a view or a target is
    // malformed or the module fails.
    void forwardInto(const TensorViewMap& inputs, const TensorTargetMap& outputs) const;

    // Runs the module's method of that name, which takes the inputs and the
    // state as Dict[str, Tensor] and returns Dict[str, Tensor]; the method
    // updates the state tensors in place, so the state arrays hold its
    // changes afterwards. Outputs come back as forward() returns them.
    // Throws TorchBackendError when a view or a state array is malformed,
    // the module has no such method, or the method fails.
    TensorBufferMap callWithState(std::string_view method, const TensorViewMap& inputs,
                                  const TensorTargetMap& state) const;

protected:
    // Inputs have been checked against their shapes and strides.
    virtual TorchOutcome<TensorBufferMap> doForward(const TensorViewMap& inputs) const noexcept = 0;

    // Inputs and targets have been checked against their shapes and
    // strides. Succeeds (with true) once every target is written.
    virtual TorchOutcome<bool> doForwardInto(const TensorViewMap& /*inputs*/,
                                             const TensorTargetMap& /*outputs*/) const noexcept {
        return TorchOutcome<bool>::failure("The model cannot write into caller arrays.");
    }

    // Inputs and state arrays have been checked against their shapes and
    // strides.
    virtual TorchOutcome<TensorBufferMap>
    doCallWithState(std::string_view method, const TensorViewMap& /*inputs*/,
                    const TensorTargetMap& /*state*/) const noexcept {
        return TorchOutcome<TensorBufferMap>::failure("The model has no method \"" +
                                                      std::string(method) + "\" with a state.");
    }
};

// The publishers' checkpoints the back end can turn into model folders.
enum class CheckpointFamily : std::uint8_t {
    // A token-and-duration transducer: preprocessor, encoder, prediction
    // network and joint network.
    parakeetTdt,
    // An encoder with a CTC head: its mel front end and the encoder with the
    // head.
    parakeetCtc,
};

// The LibTorch back end: loads TorchScript files and runs them on the CPU.
class TorchBackend {
public:
    TorchBackend() = default;
    TorchBackend(const TorchBackend&) = delete;
    TorchBackend& operator=(const TorchBackend&) = delete;
    virtual ~TorchBackend() = default;

    // Loads a TorchScript file (a model folder's model.pt). Throws
    // TorchBackendError when the file is missing or is not a TorchScript
    // module LibTorch can read.
    std::unique_ptr<TorchModel> load(const std::filesystem::path& file) const;

    // Turns a checkpoint in the model-definition library's format (its
    // config.json and model.safetensors) into the family's model folders,
    // each a model.pt and a description.json, written into `modelsFolder`,
    // which exists. The weights are read from the mapped file, never copied
    // whole. Throws TorchBackendError saying what is wrong with the
    // checkpoint (a missing or malformed file, a missing tensor, a shape
    // the configuration does not give) or what could not be written; the
    // caller removes what was written then.
    void convertCheckpoint(CheckpointFamily family, const std::filesystem::path& checkpointFolder,
                           const std::filesystem::path& modelsFolder) const;

protected:
    virtual TorchOutcome<std::unique_ptr<TorchModel>>
    doLoad(const std::filesystem::path& file) const noexcept = 0;

    virtual TorchOutcome<bool>
    doConvertCheckpoint(CheckpointFamily /*family*/,
                        const std::filesystem::path& /*checkpointFolder*/,
                        const std::filesystem::path& /*modelsFolder*/) const noexcept {
        return TorchOutcome<bool>::failure("This back end cannot convert checkpoints.");
    }
};

// The version of this interface. The module's entry point returns null when
// asked for another one, so a module left over from an older build is
// reported instead of being called through a mismatched layout.
inline constexpr std::uint32_t torchBackendInterfaceVersion = 4;

// The module's one exported symbol.
inline constexpr const char* torchBackendEntryPointName = "kestrune_torch_backend";
using TorchBackendEntryPoint = TorchBackend* (*)(std::uint32_t interfaceVersion);

} // namespace kestrune::ml

// Defined in libkestrune_torch.so and reached only through dlsym: returns the
// module's back end, which lives as long as the process, or null when
// `interfaceVersion` is not the version the module was built with.
extern "C" __attribute__((visibility("default"))) kestrune::ml::TorchBackend*
kestrune_torch_backend(std::uint32_t interfaceVersion);
