#pragma once

#include "SpeechSectionEnvironment.h"

#include <QWidget>

namespace velmora {

class SSection;
class SettingsChoiceMenu;

// The spoken language: "Auto-detect" or one of the twenty languages
// Whisper is pinned to, stored by code under "selectedLanguage" ("auto"
// while absent). A stored code outside the list shows no entry chosen and
// is kept.
class TranscriptionLanguageSection : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionLanguageSection(SpeechSectionEnvironment environment,
                                          QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    SettingsChoiceMenu& languageMenu() const { return *menu_; }

private:
    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SettingsChoiceMenu* menu_;
};

} // namespace velmora
