#pragma once

#include "SpeechSectionEnvironment.h"

#include <QWidget>

namespace velmora {

class SSection;
class SToggle;
class SettingsChoiceMenu;
class VLAnimatedVisibility;

// Translation of the final transcript: the switch ("translationEnabled")
// and, only while it is on, the target language
// ("translationTargetLanguage", "en" while absent). Hiding the target row
// keeps the stored target.
class TranscriptionTranslationSection : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionTranslationSection(SpeechSectionEnvironment environment,
                                             QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    SToggle& translationToggle() const { return *toggle_; }
    // The divider and the target row, which come and go together.
    QWidget& targetGroup() const { return *targetGroup_; }
    SettingsChoiceMenu& targetMenu() const { return *targetMenu_; }

private:
    bool translationEnabled() const;

    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SToggle* toggle_;
    QWidget* targetGroup_;
    SettingsChoiceMenu* targetMenu_;
    VLAnimatedVisibility* targetVisibility_;
};

} // namespace velmora
