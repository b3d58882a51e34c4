/*
 * Maps a file read-only and unmaps it on destruction. The descriptor is closed right after
 * mapping, since the mapping keeps its own reference to the file.
 */
#include "MappedFile.h"

#include "PlatformError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrune {
namespace {

[[noreturn]] void throwErrno(int code) {
    throw PlatformError("POSIX", code, std::strerror(code));
}

} // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throwErrno(errno);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(descriptor);
        throwErrno(code);
    }
    size_ = std::size_t(status.st_size);
    // mmap refuses a length of 0, so an empty file leaves data_ null, and the destructor then
    // skips munmap.
    if (size_ > 0) {
        void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapping == MAP_FAILED) {
            const int code = errno;
            ::close(descriptor);
            throwErrno(code);
        }
        data_ = static_cast<const std::byte*>(mapping);
    }
    ::close(descriptor);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        ::munmap(const_cast<std::byte*>(data_), size_);
    }
}

} // namespace kestrune
