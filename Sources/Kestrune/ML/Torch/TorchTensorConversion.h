#pragma once

// Moving tensors between the back end interface and LibTorch.

// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

// Then the interface.
#include "Kestrune/ML/TorchBackend.h"

#include <string_view>

namespace kestrune::ml::torch_module {

// A LibTorch tensor over the view's memory, with the view's strides, so the
// caller's array is read in place.
at::Tensor tensorFromView(const TensorView& view);

// A LibTorch tensor over the target's memory, with the target's strides, so
// writing into the tensor writes into the caller's array.
at::Tensor tensorFromTarget(const TensorTarget& target);

// The tensor copied into an owned buffer, converted when its element type is
// not one the interface offers (integers and booleans to int32, other
// floating-point types to float32). Throws std::runtime_error, naming the
// output, for a type that has no such conversion or for integers that do not
// fit into 32 bits.
TensorBuffer bufferFromTensor(std::string_view name, const at::Tensor& tensor);

} // namespace kestrune::ml::torch_module
