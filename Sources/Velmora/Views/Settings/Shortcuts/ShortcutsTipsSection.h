/*
 * Declares a widget whose content is settled at construction, with the texts it shows as shared
 * constants. The accessors hand out the widgets that the constructor and its helpers made, so
 * callers can reach them but do not own them.
 */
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

    // The texts are inline statics, so every source file that includes this header shares one copy
    // of each.
    static inline const QString urlRecordingDescription = QStringLiteral(
        "When enabled, dantrel://record can start microphone capture from another app. "
        "dantrel://stop can still end an active recording. (velmora://record and velmora://stop "
        "still work as a legacy alias.)");
    static inline const QString automationHeading =
        QStringLiteral("Direct edition automation examples");
    static inline const QString launcherExample =
        QStringLiteral("A desktop launcher, a custom keyboard shortcut of your desktop, or a "
                       "script can run xdg-open 'dantrel://record' — xdg-open "
                       "'velmora://record' still works identically as a legacy alias.");
    static inline const QString automationActions =
        QStringLiteral("Actions: dantrel://record, dantrel://stop, dantrel://mode/<name>, "
                       "dantrel://transcribe?file=<file-url>. The velmora:// scheme still works "
                       "identically, e.g. velmora://transcribe?file=<file-url>.");
    static inline const QString urlSchemeTip =
        QStringLiteral("Use dantrel:// URL scheme for automation (velmora:// also works)");

    SSection& section() const { return *section_; }
    SToggle& urlRecordingToggle() const { return *urlToggle_; }
    const QList<VLSymbolLabel*>& tips() const { return tips_; }

private:
    // Each helper runs once, from the constructor, and returns a widget that still needs a parent.
    QWidget* buildExamples();
    QWidget* buildTips(AppDistributionChannel channel);

    // Neither pointer has an initial value here; the constructor sets both, and the accessors
    // dereference them unchecked.
    SSection* section_;
    SToggle* urlToggle_;
    // Between three and five labels in display order, depending on the channel; the widget tree
    // owns them.
    QList<VLSymbolLabel*> tips_;
};

} // namespace velmora
