#pragma once

// The reports and readings that tie a use case's listener and ports to the
// state's own published values. Each holds the state weakly: a report to a
// state that is gone is dropped, and a reading gives the fallback.

#include "AppState.h"

#include <QPointer>

#include <type_traits>
#include <utility>

namespace velmora {

template <typename... Parameters>
auto reportTo(QPointer<AppState> state, void (AppState::*report)(Parameters...)) {
    return [state, report](auto&&... values) {
        if (state) {
            (state.data()->*report)(std::forward<decltype(values)>(values)...);
        }
    };
}

template <typename Result>
auto readFrom(QPointer<AppState> state, Result (AppState::*reading)() const,
              std::decay_t<Result> fallback = {}) {
    return [state, reading, fallback]() -> std::decay_t<Result> {
        return state ? (state.data()->*reading)() : fallback;
    };
}

} // namespace velmora
