/*
 * Maps a safetensors file and serves its weights as float32 tensors. The constructor does the
 * checking: it decodes the length prefix, parses the JSON header behind it and records the type,
 * shape and byte range of each tensor in entries_. floatTensor then needs only a lookup and an
 * addition, mapping_ + dataStart_ + begin, to find the data. Offsets in entries_ count from the
 * end of the header, so they mean nothing without dataStart_. The destructor removes the mapping,
 * which float32 tensors still point into.
 */
#include "SafetensorsFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace kestrune::ml::torch_module {
namespace {

// Used in messages only: {2, 3} becomes "[2, 3]" and a scalar's empty shape "[]".
std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::ostringstream text;
    text << '[';
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text << (i == 0 ? "" : ", ") << shape[i];
    }
    text << ']';
    return text.str();
}

// Zero marks a type whose width is not listed. The constructor then skips the size comparison and
// still records the entry, so an unlisted type is no obstacle until floatTensor is asked for that
// tensor.
std::size_t elementBytes(const std::string& dataType) {
    if (dataType == "F32" || dataType == "I32") {
        return 4;
    }
    if (dataType == "BF16" || dataType == "F16") {
        return 2;
    }
    if (dataType == "F64" || dataType == "I64") {
        return 8;
    }
    return 0;
}

// Holds the descriptor until the mapping exists; the mapping outlives it.
struct FileDescriptor {
    int value = -1;
    ~FileDescriptor() {
        if (value >= 0) {
            ::close(value);
        }
    }
};

} // namespace

SafetensorsFile::SafetensorsFile(const std::filesystem::path& file) : path_(file) {
    const std::string name = file.filename().string();
    FileDescriptor descriptor{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (descriptor.value < 0) {
        throw std::runtime_error("the checkpoint has no " + name);
    }
    struct stat status {};
    // The first eight bytes hold the header's length. Requiring them here also keeps size_ - 8
    // below from wrapping around.
    if (::fstat(descriptor.value, &status) != 0 || status.st_size < 8) {
        throw std::runtime_error(name + " of the checkpoint is too short");
    }
    size_ = static_cast<std::size_t>(status.st_size);
    mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor.value, 0);
    if (mapping_ == MAP_FAILED) {
        // MAP_FAILED is not a null pointer, so it is replaced to keep null as the sign that
        // nothing is mapped.
        mapping_ = nullptr;
        throw std::runtime_error(name + " of the checkpoint cannot be mapped");
    }
    const auto* bytes = static_cast<const unsigned char*>(mapping_);
    std::uint64_t headerLength = 0;
    // The length is little-endian, so the loop starts at the highest byte: 10 01 00 00 00 00 00 00
    // (hexadecimal) gives 0x110, or 272.
    for (int i = 7; i >= 0; --i) {
        headerLength = (headerLength << 8) | bytes[i];
    }
    // Compared by subtraction, because 8 + headerLength could overflow for a huge length. The
    // mapping is released by hand here and in the handler below, since a constructor that throws
    // never reaches its destructor.
    if (headerLength > size_ - 8) {
        ::munmap(mapping_, size_);
        mapping_ = nullptr;
        throw std::runtime_error(name +
                                 " of the checkpoint is cut short: its header runs past the end");
    }
    dataStart_ = 8 + static_cast<std::size_t>(headerLength);
    // Parse errors, absent keys, wrong JSON types and the range errors thrown in the loop all end
    // in the one handler, which adds the file's name.
    try {
        const nlohmann::json header = nlohmann::json::parse(
            std::string_view(reinterpret_cast<const char*>(bytes + 8), headerLength));
        for (const auto& [key, value] : header.items()) {
            // This key describes the file, not a tensor, so it has no dtype, shape or offsets to
            // read.
            if (key == "__metadata__") {
                continue;
            }
            Entry entry;
            entry.dataType = value.at("dtype").get<std::string>();
            entry.shape = value.at("shape").get<std::vector<std::int64_t>>();
            const auto offsets = value.at("data_offsets").get<std::vector<std::size_t>>();
            // Offsets are relative to the data. In a file of 1000 bytes with a header of 192,
            // dataStart_ is 200 and no tensor may end beyond 800.
            if (offsets.size() != 2 || offsets[0] > offsets[1] || offsets[1] > size_ - dataStart_) {
                throw std::runtime_error("the tensor " + key + " lies outside the file");
            }
            entry.begin = offsets[0];
            entry.end = offsets[1];
            std::size_t count = 1;
            for (const std::int64_t extent : entry.shape) {
                if (extent < 0) {
                    throw std::runtime_error("the tensor " + key + " has a negative extent");
                }
                count *= static_cast<std::size_t>(extent);
            }
            // An F32 tensor of shape [2, 3] must span 6 * 4 = 24 bytes. A scalar's empty shape
            // leaves count at 1, so it spans 4.
            if (const std::size_t size = elementBytes(entry.dataType);
                size != 0 && count * size != entry.end - entry.begin) {
                throw std::runtime_error("the tensor " + key + " does not fill its bytes");
            }
            entries_.emplace(key, std::move(entry));
        }
    } catch (const std::exception& error) {
        ::munmap(mapping_, size_);
        mapping_ = nullptr;
        throw std::runtime_error(name +
                                 " of the checkpoint has a malformed header: " + error.what());
    }
}

SafetensorsFile::~SafetensorsFile() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, size_);
    }
}

bool SafetensorsFile::contains(const std::string& name) const {
    return entries_.contains(name);
}

at::Tensor SafetensorsFile::floatTensor(const std::string& name,
                                        const std::vector<std::int64_t>& shape) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) {
        throw std::runtime_error("the checkpoint has no tensor " + name);
    }
    const Entry& entry = found->second;
    // The extents must match one by one: [1, 80] is refused where [80] is expected, although both
    // hold 80 elements.
    if (entry.shape != shape) {
        throw std::runtime_error("the checkpoint's tensor " + name + " has the shape " +
                                 shapeText(entry.shape) + ", not " + shapeText(shape));
    }
    auto* data = static_cast<unsigned char*>(mapping_) + dataStart_ + entry.begin;
    const auto options = [](c10::ScalarType type) {
        return at::TensorOptions().dtype(type);
    };
    if (entry.dataType == "F32") {
        // The mapping is private and read-only; nothing writes into weights.
        return at::from_blob(data, shape, options(at::kFloat));
    }
    if (entry.dataType == "BF16") {
        // The conversion allocates a new tensor, so unlike the float32 case the result no longer
        // refers to the mapping.
        return at::from_blob(data, shape, options(at::kBFloat16)).to(at::kFloat);
    }
    if (entry.dataType == "F16") {
        return at::from_blob(data, shape, options(at::kHalf)).to(at::kFloat);
    }
    // Integer and F64 tensors end here too, although the constructor accepts them into entries_.
    throw std::runtime_error("the checkpoint's tensor " + name + " holds " + entry.dataType +
                             " values, not floating-point ones");
}

} // namespace kestrune::ml::torch_module
