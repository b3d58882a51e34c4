/*
 * Gives the speech settings sections their shared plumbing: completing the environment, listening
 * to settings keys and showing rows with or without motion. The settings sections resolve their
 * environment once at construction and keep the result, so the motion choice is read at that
 * moment and stays fixed in the resolved copy.
 */
#include "SpeechSectionEnvironment.h"

#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <algorithm>
#include <utility>

namespace velmora {

SpeechSectionEnvironment SpeechSectionEnvironment::resolved() const {
    return {
        .defaults = requiredService(defaults, "defaults"),
        .reduceMotion = reduceMotion.value_or(velmora::reduceMotion()),
        .clock = &resolvedClock(),
    };
}

ContinuousClock& SpeechSectionEnvironment::resolvedClock() const {
    return requiredService(clock, "clock");
}

void SpeechSectionEnvironment::follow(QObject& owner, QList<QLatin1StringView> keys,
                                      std::function<void()> changed) const {
    // The handler owns its key list and callback, so the caller's temporaries may go. One write
    // calls back once, even if a key is listed twice, because the search stops at the first match.
    QObject::connect(defaults.get(), &UserDefaultsStore::valueChanged, &owner,
                     [keys = std::move(keys), changed = std::move(changed)](const QString& key) {
                         if (std::any_of(keys.begin(), keys.end(),
                                         [&key](QLatin1StringView one) { return key == one; })) {
                             changed();
                         }
                     });
}

void SpeechSectionEnvironment::present(VLAnimatedVisibility& visibility, bool presented) const {
    if (visibility.isPresented() == presented) {
        return;
    }
    if (reduceMotion.value_or(velmora::reduceMotion())) {
        visibility.setPresentedImmediately(presented);
    } else {
        visibility.setPresented(presented, VLAnimation::quick());
    }
}

} // namespace velmora
