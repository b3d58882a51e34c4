/*
 * Maps section names to factories and turns a lookup into a widget, with a placeholder card as the
 * fallback, so callers get a non-null widget for any name.
 */
#include "SettingsSectionRegistry.h"

#include "SettingsPageEnvironment.h"
#include "SettingsSectionPlaceholder.h"
#include "Velmora/Views/Environment/ViewServices.h"

#include <utility>

namespace velmora {

void SettingsSectionRegistry::add(const QString& name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

bool SettingsSectionRegistry::contains(const QString& name) const {
    const auto factory = factories_.constFind(name);
    // An entry may hold an empty std::function; it counts as absent, because calling it would
    // throw std::bad_function_call.
    return factory != factories_.constEnd() && *factory;
}

std::unique_ptr<QWidget>
SettingsSectionRegistry::make(const QString& name, const SettingsSectionContext& context) const {
    std::unique_ptr<QWidget> section;
    if (contains(name)) {
        section = factories_.value(name)(context);
    }
    // Reached for an unknown name and for a factory that returned null alike.
    if (!section) {
        section =
            std::make_unique<SettingsSectionPlaceholder>(name, context.page.viewServices().clock());
    }
    return section;
}

} // namespace velmora
