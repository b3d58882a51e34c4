#pragma once

#include "SettingsSectionContext.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

// The sections the settings pages place, by name (SettingsSectionName).
// A page asks for each of its sections by name; a name nobody registered
// gets a titled placeholder card, so a page is complete before all of its
// sections exist.
class SettingsSectionRegistry {
public:
    using Factory = std::function<std::unique_ptr<QWidget>(const SettingsSectionContext&)>;

    // Registers (or replaces) the factory of a section.
    void add(const QString& name, Factory factory);
    bool contains(const QString& name) const;

    // A new section of this name; the placeholder when none is registered
    // or the factory made nothing.
    std::unique_ptr<QWidget> make(const QString& name, const SettingsSectionContext& context) const;

private:
    QMap<QString, Factory> factories_;
};

} // namespace velmora
