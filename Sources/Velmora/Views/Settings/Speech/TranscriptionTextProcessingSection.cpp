/*
 * Builds a section of on/off switches from a small local table, one row for each clean-up step.
 * The loop binds each switch to its preference key and collects the keys, which are then followed
 * together by a single callback that refreshes the switches. Supporting another step takes one
 * more table entry, and its divider, binding and refresh come from the loop.
 */
#include "TranscriptionTextProcessingSection.h"

#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

// Everything that differs between two rows. The fallback is the state shown while the key is
// absent from the store.
struct Step {
    const char* objectName;
    QLatin1StringView key;
    bool fallback;
    QString label;
    QString description;
    QString tooltip;
};

} // namespace

TranscriptionTextProcessingSection::TranscriptionTextProcessingSection(
    SpeechSectionEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionTextProcessingSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(environment_.resolvedClock(), QStringLiteral("Text Processing"),
                            QStringLiteral("These apply before AI enhancement. Filler removal "
                                           "strips um, uh, and similar words."),
                            this);
    column->addWidget(section_);

    // Row order and the order of toggles_ both come from this table, and callers of toggles() rely
    // on it.
    const Step steps[] = {
        {"removeFillerWordsToggle", Keys::removeFillerWords, Defaults::removeFillerWords,
         QStringLiteral("Remove filler words (um, uh, like)"),
         QStringLiteral("Strip common filler words and repetitions from raw transcriptions"),
         QStringLiteral("Remove um, uh, like, you know, and similar filler words before output")},
        {"autoCapitalizeToggle", Keys::autoCapitalize, Defaults::autoCapitalize,
         QStringLiteral("Auto-capitalize sentences"),
         QStringLiteral("Capitalize the first letter after sentence-ending punctuation"),
         QStringLiteral("Capitalize the first word after periods, question marks, and "
                        "exclamation marks")},
        {"autoPunctuateToggle", Keys::autoPunctuate, Defaults::autoPunctuate,
         QStringLiteral("Auto-punctuate"),
         QStringLiteral("Add periods, commas, and question marks based on detected pauses"),
         QStringLiteral("Insert punctuation based on speech pauses and intonation patterns")},
    };
    QList<QLatin1StringView> keys;
    for (const Step& step : steps) {
        // The list is empty only on the first pass, so dividers fall between rows and not above
        // the first: three steps give two dividers.
        if (!toggles_.isEmpty()) {
            section_->addWidget(new SDivider);
        }
        auto* toggle =
            new SToggle(step.label, step.description,
                        PreferenceBinding::boolean(environment_.defaults, step.key, step.fallback));
        toggle->setObjectName(QString::fromLatin1(step.objectName));
        toggle->setToolTip(step.tooltip);
        toggles_.append(toggle);
        keys.append(step.key);
        section_->addWidget(new SRow(toggle, nullptr, environment_.resolvedClock()));
    }

    // A change to one key refreshes all the switches, which spares a lookup from key to switch.
    // The const view keeps the loop from detaching the list.
    environment_.follow(*this, keys, [this] {
        for (SToggle* toggle : std::as_const(toggles_)) {
            toggle->refresh();
        }
    });
}

} // namespace velmora
