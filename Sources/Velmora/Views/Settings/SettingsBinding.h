#pragma once

#include <functional>
#include <utility>

namespace velmora {

// A two-way connection between a settings control and the value it edits
// (usually one stored preference): the control reads `get` when it is
// built or refreshed and calls `set` on every change the user makes, so
// the value is written at once and the control keeps no copy of its own.
template <typename T>
struct SettingsBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    // A binding over a plain variable the caller keeps alive for as long
    // as the control.
    static SettingsBinding over(T& value) {
        return {[&value] { return value; },
                [&value](const T& next) {
                    value = next;
                }};
    }
};

} // namespace velmora
