#include "AlignedMemory.h"

#include <cstring>
#include <new>

namespace kestrune::ml {

std::shared_ptr<std::byte> allocateAlignedMemory(std::size_t byteCount, std::size_t alignment,
                                                 bool zeroFill) {
    auto* bytes = static_cast<std::byte*>(
        ::operator new[](byteCount, std::align_val_t{alignment}, std::nothrow));
    if (bytes == nullptr) {
        return nullptr;
    }
    if (zeroFill) {
        std::memset(bytes, 0, byteCount);
    }
    try {
        return {bytes, [alignment](std::byte* memory) {
                    ::operator delete[](memory, std::align_val_t{alignment});
                }};
    } catch (const std::bad_alloc&) {
        // The shared handle's control block could not be made; the
        // constructor has already released the bytes through the deleter.
        return nullptr;
    }
}

} // namespace kestrune::ml
