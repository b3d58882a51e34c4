#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class UserDefaultsStore;
class VLAnimatedVisibility;

// What the dictation and engine settings sections work with. The settings
// and the clock must be handed in; without a motion choice the section
// follows the desktop's.
struct SpeechSectionEnvironment {
    // The application's settings.
    std::shared_ptr<UserDefaultsStore> defaults;
    // The desktop's setting when absent.
    std::optional<bool> reduceMotion;
    ContinuousClock* clock = nullptr;

    // The same environment with every empty field filled in.
    SpeechSectionEnvironment resolved() const;
    ContinuousClock& resolvedClock() const;

    // Calls `changed` on `owner`'s thread whenever one of `keys` is written
    // or removed, for as long as `owner` lives.
    void follow(QObject& owner, QList<QLatin1StringView> keys, std::function<void()> changed) const;

    // Lets a row that comes and goes enter or leave with the quick spring,
    // or at once under reduced motion.
    void present(VLAnimatedVisibility& visibility, bool presented) const;
};

} // namespace velmora
