// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

// Then the interface.
#include "TorchTensorConversion.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace kestrune::ml::torch_module {
namespace {

// The throw is reached only by a value that is none of the enumerators, such as one cast from an
// integer.
c10::ScalarType scalarType(TensorElementType type) {
    switch (type) {
    case TensorElementType::float32:
        return c10::kFloat;
    case TensorElementType::float16:
        return c10::kHalf;
    case TensorElementType::int32:
        return c10::kInt;
    }
    throw std::invalid_argument("unknown tensor element type");
}

// The three types the interface has map to themselves. Of the rest, int64, int16 and bool become
// int32, while float64 and bfloat16 become float32. Complex tensors fit neither group and yield
// nothing.
std::optional<TensorElementType> bufferType(c10::ScalarType type) {
    switch (type) {
    case c10::kFloat:
        return TensorElementType::float32;
    case c10::kHalf:
        return TensorElementType::float16;
    case c10::kInt:
        return TensorElementType::int32;
    default:
        break;
    }
    if (c10::isIntegralType(type, /*includeBool=*/true)) {
        return TensorElementType::int32;
    }
    if (c10::isFloatingType(type)) {
        return TensorElementType::float32;
    }
    return std::nullopt;
}

// Finds both extremes in one pass over an int64 tensor: 2147483647 passes and 2147483648 is
// refused. Empty tensors return early because aminmax has no result for them.
void checkFitsInInt32(std::string_view name, const at::Tensor& tensor) {
    if (tensor.scalar_type() != c10::kLong || tensor.numel() == 0) {
        return;
    }
    const auto [smallest, largest] = tensor.aminmax();
    if (smallest.item<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        largest.item<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        throw std::runtime_error("The output \"" + std::string(name) +
                                 "\" holds integers that do not fit into int32.");
    }
}

} // namespace

at::Tensor tensorFromView(const TensorView& view) {
    const auto options = at::TensorOptions().dtype(scalarType(view.elementType));
    // An empty view may have a null data pointer, so it gets a tensor of its own with the same
    // shape. Its strides do not matter, as there is nothing to address.
    if (elementCount(view.shape) == 0) {
        return at::empty(view.shape, options);
    }
    // LibTorch has no read-only tensors; the interface asks models not to
    // write into their inputs.
    return torch::from_blob(const_cast<void*>(view.data), view.shape, view.strides, options);
}

// Does not own the memory, so the caller's array must outlive the tensor. An empty target gets
// separate storage, which loses nothing because no element can be written.
at::Tensor tensorFromTarget(const TensorTarget& target) {
    const auto options = at::TensorOptions().dtype(scalarType(target.elementType));
    if (elementCount(target.shape) == 0) {
        return at::empty(target.shape, options);
    }
    return torch::from_blob(target.data, target.shape, target.strides, options);
}

TensorBuffer bufferFromTensor(std::string_view name, const at::Tensor& tensor) {
    const std::optional<TensorElementType> type = bufferType(tensor.scalar_type());
    if (!type) {
        throw std::runtime_error("The output \"" + std::string(name) + "\" has the element type " +
                                 std::string(c10::toString(tensor.scalar_type())) +
                                 ", which has no equivalent.");
    }
    // Must run before the copy, which narrows without an error: 4294967296 would arrive as 0.
    checkFitsInInt32(name, tensor);
    TensorBuffer buffer(*type, tensor.sizes().vec());
    if (buffer.elementCount() > 0) {
        // One pass converts the element type and gathers any strided layout.
        at::Tensor destination = torch::from_blob(buffer.data(), tensor.sizes(),
                                                  at::TensorOptions().dtype(scalarType(*type)));
        // The destination only borrows the buffer's storage. Returning the buffer afterwards keeps
        // the data in place, since the storage is held by pointer and moves with it.
        destination.copy_(tensor);
    }
    return buffer;
}

} // namespace kestrune::ml::torch_module
