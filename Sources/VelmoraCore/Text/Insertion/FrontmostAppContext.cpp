/*
 * Makes a copy of an application context with another window title, leaving the original
 * untouched.
 */
#include "FrontmostAppContext.h"

#include <utility>

namespace velmora {

FrontmostAppContext FrontmostAppContext::withWindowTitle(std::optional<QString> title) const {
    FrontmostAppContext copy = *this;
    copy.windowTitle = std::move(title);
    return copy;
}

} // namespace velmora
