#pragma once

#include "Velmora/Views/Settings/SettingsBinding.h"
#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <memory>

namespace velmora {

class DisplayStyleCard;
class SSection;
class SToggle;
class UserDefaultsStore;

// How the recording display looks and whether it shows: one card per style
// (the floating panel, the notch strip) and the switch bound to the
// caller's show-display setting. The stored "recordingDisplayStyle" of
// "notch" chooses the notch strip and every other value the panel, without
// being rewritten; clicking a card stores its raw value, also when it is
// already chosen. The footer tells what the chosen style is best for.
class RecordingDisplaySettingsSection : public QWidget {
    Q_OBJECT

public:
    RecordingDisplaySettingsSection(SettingsBinding<bool> showDisplay,
                                    std::shared_ptr<UserDefaultsStore> defaults, bool reduceMotion,
                                    ContinuousClock& clock, QWidget* parent = nullptr);

    RecordingDisplayStyle selectedStyle() const;
    DisplayStyleCard& card(RecordingDisplayStyle style) const;
    SToggle& showDisplayToggle() const { return *showDisplay_; }
    SSection& section() const { return *section_; }

private:
    void styleChanged();

    const std::shared_ptr<UserDefaultsStore> defaults_;
    SSection* section_ = nullptr;
    QList<DisplayStyleCard*> cards_;
    SToggle* showDisplay_ = nullptr;
};

} // namespace velmora
