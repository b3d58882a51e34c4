#pragma once

// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kestrune::ml::torch_module {

// A checkpoint's safetensors file, mapped read-only: its tensors are views of
// the mapping, so reading the 2.5 GB of a large model copies nothing until a
// tensor of another element type is asked for as float32. Tensors handed out
// stay valid while the file object lives.
class SafetensorsFile {
public:
    // Maps the file and reads its header. Throws std::runtime_error naming
    // the file when it cannot be read or its header is malformed: a length
    // past the end, a header that is not JSON, an entry whose offsets leave
    // the data or disagree with its shape and element type.
    explicit SafetensorsFile(const std::filesystem::path& file);
    ~SafetensorsFile();
    SafetensorsFile(const SafetensorsFile&) = delete;
    SafetensorsFile& operator=(const SafetensorsFile&) = delete;

    bool contains(const std::string& name) const;

    // The tensor as float32 with exactly this shape. Float32 tensors lie
    // over the mapping; bfloat16 and float16 ones are converted. Throws
    // std::runtime_error when the checkpoint lacks the tensor or its shape
    // differs.
    at::Tensor floatTensor(const std::string& name, const std::vector<std::int64_t>& shape) const;

private:
    struct Entry {
        std::string dataType;
        std::vector<std::int64_t> shape;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    std::filesystem::path path_;
    void* mapping_ = nullptr;
    std::size_t size_ = 0;
    std::size_t dataStart_ = 0;
    std::map<std::string, Entry> entries_;
};

} // namespace kestrune::ml::torch_module
