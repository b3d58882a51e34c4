/*
 * Offers the catalog's languages in a menu and stores the chosen one under its code. The menu
 * holds no setting of its own: one function tells it which row the stored code belongs to, the
 * other writes the code of a picked row. follow() refreshes the menu when the key changes, whether
 * the write came from here or from elsewhere.
 */
#include "TranscriptionLanguageSection.h"

#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QVBoxLayout>

#include <optional>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

} // namespace

TranscriptionLanguageSection::TranscriptionLanguageSection(SpeechSectionEnvironment environment,
                                                           QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionLanguageSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ =
        new SSection(environment_.resolvedClock(), QStringLiteral("Language"),
                     QStringLiteral("Whisper can auto-detect the spoken language. Pin one if "
                                    "you always dictate in the same language."),
                     this);
    column->addWidget(section_);

    // The names are gathered in catalog order, so row 3 of the menu is entry 3 of this list. Both
    // functions below refer to the list itself and not to a copy, so it must stay alive and keep
    // its order while the menu exists.
    const QList<WhisperLanguageCatalog::Language>& languages = WhisperLanguageCatalog::languages();
    QStringList names;
    for (const WhisperLanguageCatalog::Language& language : languages) {
        names.append(language.name);
    }
    // The functions each hold this shared pointer, which keeps the store alive for them without
    // reaching through the section.
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;
    menu_ = new SettingsChoiceMenu(
        names,
        [defaults, &languages]() -> std::optional<int> {
            const QString code = PreferenceReading::text(*defaults, Keys::selectedLanguage,
                                                         QString(Defaults::selectedLanguage));
            return choiceIndex(languages, code, &WhisperLanguageCatalog::Language::code);
        },
        [defaults, &languages](int index) {
            // at() requires an index inside the list, which holds for the menu's rows because
            // there is one name per language.
            defaults->setString(Keys::selectedLanguage, languages.at(index).code);
        });
    menu_->setObjectName(QStringLiteral("languageMenu"));
    menu_->setAccessibleName(QStringLiteral("Transcription Language"));
    section_->addWidget(
        new SRow(new SettingsMenuRow(QStringLiteral("Transcription Language"), menu_), nullptr,
                 environment_.resolvedClock()));

    environment_.follow(*this, {Keys::selectedLanguage}, [this] { menu_->refresh(); });
}

} // namespace velmora
