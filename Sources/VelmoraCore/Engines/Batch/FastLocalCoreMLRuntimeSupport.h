#pragma once

#include <QLatin1StringView>
#include <QProcessEnvironment>

// Whether the settings show the experimental fast local engine.
namespace velmora::FastLocalCoreMLRuntimeSupport {

inline constexpr QLatin1StringView experimentalUIEnvironmentKey{"DANTREL_FAST_LOCAL_UI"};

// True when the variable is set to "1", "true", "yes" or "on", ignoring case
// and surrounding white space.
bool shouldShowExperimentalEngine(const QProcessEnvironment& environment);

} // namespace velmora::FastLocalCoreMLRuntimeSupport
