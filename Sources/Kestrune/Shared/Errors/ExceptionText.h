#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kestrune {

// The what() of a caught exception; `fallback` for none, or for one that
// is not a std::exception.
inline std::string exceptionText(const std::exception_ptr& error,
                                 std::string_view fallback = "unknown error") {
    if (!error) {
        return std::string(fallback);
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return std::string(fallback);
    }
}

} // namespace kestrune
