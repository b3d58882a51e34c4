/*
 * Builds the translation switch and, below it, a target language menu that is shown while the
 * switch is on. Both controls read and write the preferences store, and two callbacks follow their
 * keys: one refreshes the switch and shows or hides the target row, the other refreshes the menu.
 * The menu works with positions while the store holds language codes, and the language catalog
 * translates between the two.
 */
#include "TranscriptionTranslationSection.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsChoiceMenu.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

// Names in catalog order. The menu callbacks use a position in this list as a position in the
// catalog, so filtering or sorting the names here alone would make the menu store the wrong
// language.
QStringList targetNames() {
    QStringList names;
    for (const TranslationLanguageCatalog::Language& language :
         TranslationLanguageCatalog::supportedLanguages()) {
        names.append(language.name);
    }
    return names;
}

} // namespace

TranscriptionTranslationSection::TranscriptionTranslationSection(
    SpeechSectionEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionTranslationSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One clock serves the section, its rows and the animation.
    ContinuousClock& clock = environment_.resolvedClock();
    section_ = new SSection(
        clock, QStringLiteral("Translation"),
        QStringLiteral("With local Whisper and English target, ") + AppBranding::displayName +
            QStringLiteral(" uses Whisper built-in translate-to-English. Other targets use the "
                           "configured AI translation provider. Modes with own output language "
                           "handle translation through AI prompt."),
        this);
    column->addWidget(section_);
    // A shared copy for the menu callbacks, which then hold the store on their own and do not
    // reach through the section.
    const std::shared_ptr<UserDefaultsStore> defaults = environment_.defaults;

    toggle_ = new SToggle(
        QStringLiteral("Translate final transcript"),
        QStringLiteral("Applies to Voice and other modes without a per-mode output language. "
                       "Modes with their own output language handle translation automatically."),
        PreferenceBinding::boolean(defaults, Keys::translationEnabled,
                                   Defaults::translationEnabled));
    toggle_->setObjectName(QStringLiteral("translationToggle"));
    toggle_->setToolTip(
        QStringLiteral("Translate the transcription into another language after processing"));
    section_->addWidget(new SRow(toggle_, nullptr, clock));

    targetMenu_ = new SettingsChoiceMenu(
        targetNames(),
        [defaults] {
            // Finds the position of the stored code in the catalog. While no target is stored, the
            // default code is looked up instead.
            const QString code =
                PreferenceReading::text(*defaults, Keys::translationTargetLanguage,
                                        QString(Defaults::translationTargetLanguage));
            return choiceIndex(TranslationLanguageCatalog::supportedLanguages(), code,
                               &TranslationLanguageCatalog::Language::code);
        },
        [defaults](int index) {
            // Stores the code and not the displayed name, so a renamed language keeps its meaning
            // in the store. The index must be a valid catalog position.
            defaults->setString(Keys::translationTargetLanguage,
                                TranslationLanguageCatalog::supportedLanguages().at(index).code);
        });
    targetMenu_->setObjectName(QStringLiteral("translationTargetMenu"));
    targetMenu_->setAccessibleName(QStringLiteral("Target language"));

    // The divider shares a widget with the row so that a single visibility object can move both.
    targetGroup_ = new QWidget;
    targetGroup_->setObjectName(QStringLiteral("translationTargetGroup"));
    auto* group = new QVBoxLayout(targetGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    group->addWidget(new SDivider);
    group->addWidget(new SRow(new SettingsMenuRow(QStringLiteral("Target language"), targetMenu_),
                              nullptr, clock));
    section_->addWidget(targetGroup_);
    // Created after the group has been filled and placed in the section. The starting state is
    // read from the store, and an unset reduced-motion value is taken as false.
    targetVisibility_ =
        new VLAnimatedVisibility(*targetGroup_,
                                 VLTransition::moveAndFade(VLTransition::Edge::top)
                                     .forReducedMotion(environment_.reduceMotion.value_or(false)),
                                 translationEnabled(), clock);

    // The switch is not wired to the target row directly. Flipping it writes the key, and this
    // callback then updates both, so a change made from outside the section has the same effect.
    environment_.follow(*this, {Keys::translationEnabled}, [this] {
        toggle_->refresh();
        environment_.present(*targetVisibility_, translationEnabled());
    });
    environment_.follow(*this, {Keys::translationTargetLanguage},
                        [this] { targetMenu_->refresh(); });
}

// Uses the same key and fallback as the switch, which keeps the row and the switch in step while
// the key is absent.
bool TranscriptionTranslationSection::translationEnabled() const {
    return PreferenceBinding::boolean(environment_.defaults, Keys::translationEnabled,
                                      Defaults::translationEnabled)
        .get();
}

} // namespace velmora
