/*
 * Builds a settings section around one segmented row that reads and writes the default output
 * format. The row works through a text binding on the preferences store, so the section itself
 * keeps no copy of the choice, and a change to the stored key leads back to a refresh of the row.
 */
#include "TranscriptionOutputFormatSection.h"

#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

} // namespace

TranscriptionOutputFormatSection::TranscriptionOutputFormatSection(
    SpeechSectionEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionOutputFormatSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(
        environment_.resolvedClock(), QStringLiteral("Output Format"),
        QStringLiteral("AI-enhanced modes override this with their own formatting prompt."), this);
    column->addWidget(section_);

    // The first text of each pair is the stored code and the second the label, so picking "Bullet
    // Points" stores "bullets". Changing a code here would leave values stored under the old one
    // without a segment.
    const QList<SettingsSegmentedOption> outputFormats{
        {QStringLiteral("plain"), QStringLiteral("Plain Text")},
        {QStringLiteral("markdown"), QStringLiteral("Markdown")},
        {QStringLiteral("bullets"), QStringLiteral("Bullet Points")},
    };
    row_ = new SettingsSegmentedRow(
        QStringLiteral("Default format"),
        QStringLiteral("Modes with AI enhancement will use the mode's prompt instead."),
        outputFormats,
        PreferenceReading::textBinding(environment_.defaults, Keys::outputFormat,
                                       QString(Defaults::outputFormat)));
    row_->setObjectName(QStringLiteral("outputFormatRow"));
    auto* row = new SRow(row_, nullptr, environment_.resolvedClock());
    row->setToolTip(QStringLiteral("Choose how transcriptions are formatted: plain text, Markdown "
                                   "with headers, or bullet points"));
    section_->addWidget(row);

    // Comes last because the callback dereferences row_, which has to be assigned by then.
    environment_.follow(*this, {Keys::outputFormat}, [this] { row_->refresh(); });
}

} // namespace velmora
