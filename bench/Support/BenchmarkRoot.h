#pragma once

#include "Velmora/App/ApplicationServices.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <memory>

namespace dantrel::bench {

// The program's composition root over a benchmark's settings (and clock,
// when given), without an application state of its own: the benchmark
// builds its state over root->stateServices(), replacing what it measures.
inline std::unique_ptr<velmora::ApplicationServices>
benchmarkRoot(std::shared_ptr<velmora::UserDefaultsStore> defaults,
              velmora::ContinuousClock* clock = nullptr) {
    velmora::ApplicationServices::Environment environment;
    environment.defaults = std::move(defaults);
    environment.clock = clock;
    environment.makeAppState = [] {
        return std::unique_ptr<velmora::AppState>();
    };
    environment.reduceMotionEnabled = [] {
        return true;
    };
    environment.configureSharedDefaults = false;
    return std::make_unique<velmora::ApplicationServices>(std::move(environment));
}

} // namespace dantrel::bench
