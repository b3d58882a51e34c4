/*
 * Builds the settings section from a toggle row, a divider and an editor row, all created once in
 * the constructor. The toggle is bound to the auto-learn preference in the environment's defaults,
 * and the editor is given that same defaults store together with the learner. The section also
 * follows the preference key, so that the toggle can be refreshed when the stored value changes.
 */
#include "VocabularySettingsSection.h"

#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"
#include "VocabularyEditor.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

} // namespace

VocabularySettingsSection::VocabularySettingsSection(SpeechSectionEnvironment environment,
                                                     AutoVocabularyLearner* learner,
                                                     QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("vocabularySettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Taken from the member and not from the by-value parameter, which is gone once the
    // constructor returns; the editor keeps this clock by reference.
    ContinuousClock& clock = environment_.resolvedClock();
    section_ = new SSection(
        clock, QStringLiteral("Vocabulary"),
        QStringLiteral("Auto-learn adds corrections after seeing the same edit twice."), this);
    column->addWidget(section_);

    autoLearn_ = new SToggle(
        QStringLiteral("Auto-learn corrections"),
        QStringLiteral("Automatically learns from your corrections. When you fix the same word "
                       "twice, it remembers for next time."),
        PreferenceBinding::boolean(environment_.defaults, Keys::autoLearnVocabulary,
                                   Defaults::autoLearnVocabulary));
    autoLearn_->setObjectName(QStringLiteral("autoLearnToggle"));
    section_->addWidget(new SRow(autoLearn_, nullptr, clock));
    section_->addWidget(new SDivider);
    editor_ =
        new VocabularyEditor(environment_.defaults, requiredService(learner, "learner"), clock);
    section_->addWidget(new SRow(editor_, nullptr, clock));

    // Registered last because the callback dereferences autoLearn_, which has no value until the
    // toggle above is made. Only this one key is followed here; the editor loads its own list.
    environment_.follow(*this, {Keys::autoLearnVocabulary}, [this] { autoLearn_->refresh(); });
}

} // namespace velmora
