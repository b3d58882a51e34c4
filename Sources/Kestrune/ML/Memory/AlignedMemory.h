#pragma once

#include <cstddef>
#include <memory>

namespace kestrune::ml {

// Bytes that start on a multiple of `alignment` (a power of two), freed when
// the last handle goes. Nothing when the system cannot provide them.
std::shared_ptr<std::byte> allocateAlignedMemory(std::size_t byteCount, std::size_t alignment,
                                                 bool zeroFill);

} // namespace kestrune::ml
