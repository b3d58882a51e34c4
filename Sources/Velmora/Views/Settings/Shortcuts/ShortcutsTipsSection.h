#pragma once

#include "Velmora/Views/Settings/SettingsBinding.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

namespace velmora {

class SSection;
class SToggle;
class VLSymbolLabel;

// The closing section of the shortcuts page: the switch that lets links
// start recording, examples of automation through the URL scheme, and tips;
// the last two tips only where the build's channel offers agent mode and
// URL automation.
class ShortcutsTipsSection : public QWidget {
    Q_OBJECT

public:
    ShortcutsTipsSection(SettingsBinding<bool> externalURLRecordingEnabled,
                         AppDistributionChannel channel, QWidget* parent, ContinuousClock& clock);

    SSection& section() const { return *section_; }
    SToggle& urlRecordingToggle() const { return *urlToggle_; }
    const QList<VLSymbolLabel*>& tips() const { return tips_; }

private:
    QWidget* buildExamples();
    QWidget* buildTips(AppDistributionChannel channel);

    SSection* section_;
    SToggle* urlToggle_;
    QList<VLSymbolLabel*> tips_;
};

} // namespace velmora
