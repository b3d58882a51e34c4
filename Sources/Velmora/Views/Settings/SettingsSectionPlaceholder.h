#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

namespace velmora {

class VLHeadingLabel;

// Stands in for a settings section that is not part of this build yet: a
// standard card titled with the section's name.
class SettingsSectionPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSectionPlaceholder(const QString& name, ContinuousClock& clock,
                                        QWidget* parent = nullptr);

    const QString& name() const { return name_; }

private:
    const QString name_;
};

} // namespace velmora
