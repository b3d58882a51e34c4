#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the greedy RNNT decoder's models: an output it needs is not
// there. what() is "RNNT decoder missing expected output: <name>".
class RnntDecoderError : public std::runtime_error {
public:
    static RnntDecoderError missingOutput(std::string name);

    const std::string& name() const noexcept { return name_; }

private:
    explicit RnntDecoderError(std::string name);

    std::string name_;
};

} // namespace kestrune
