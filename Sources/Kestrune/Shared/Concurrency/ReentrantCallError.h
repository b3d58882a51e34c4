#pragma once

#include <stdexcept>

namespace kestrune {

// A callback called back into the component that is running it, on the
// same thread. The call is refused instead of waiting for itself forever.
class ReentrantCallError : public std::logic_error {
public:
    ReentrantCallError()
        : std::logic_error("A callback called back into the component that is running it.") {}
};

} // namespace kestrune
