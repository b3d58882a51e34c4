/*
 * Puts two beta switches on the page, each bound to a stored setting, and keeps them in step with
 * the store. Flipping a switch writes through its binding, and follow() reports changes of the
 * watched keys back to the section, including those made elsewhere. The streaming row also depends
 * on the selected backend, so refresh() recomputes its switch, text and colour together, while the
 * diarization switch just rereads its own value.
 */
#include "TranscriptionExperimentalSection.h"

#include "ExperimentalBetaBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/PreferenceReading.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

const QString whisperExplanation = QStringLiteral(
    "Shows partial text in the recording pill while you speak. Words appear as you dictate.");
const QString notWhisperExplanation =
    QStringLiteral("Streaming requires the Whisper engine. Switch to Whisper in the Speech Engine "
                   "menu to enable.");

// A switch with the badge beside it and its explanation under both.
QWidget* badgedRow(SToggle* toggle, VLLabel* explanation, ContinuousClock& clock) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    line->addWidget(TranscriptionExperimentalSection::betaBadge(), 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the badge stays next to the switch instead of drifting
    // towards the far edge.
    line->addStretch(1);
    explanation->setWordWrap(true);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    column->addLayout(line);
    column->addWidget(explanation);
    return new SRow(column, nullptr, clock);
}

} // namespace

TranscriptionExperimentalSection::TranscriptionExperimentalSection(
    SpeechSectionEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment.resolved()) {
    setObjectName(QStringLiteral("transcriptionExperimentalSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(environment_.resolvedClock(), QStringLiteral("Experimental"),
                            QStringLiteral("These features are in beta. Streaming works with "
                                           "Whisper only. Diarization works best with on-device "
                                           "dictation."),
                            this);
    column->addWidget(section_);
    section_->addWidget(buildStreamingRow());
    section_->addWidget(new SDivider);
    section_->addWidget(buildDiarizationRow());
    // Brings the streaming row in line with the stored backend before the first change arrives.
    // Both rows must exist by now, as this call and the handlers below use the switches without
    // null checks.
    refresh();

    // The backend key is watched along with the switch's own key because a new engine can enable
    // or disable streaming. Passing this section as the owner ends the connection with it, so the
    // captured pointer is not used after its destruction.
    environment_.follow(*this, {Keys::streamingEnabled, Keys::selectedBackend},
                        [this] { refresh(); });
    environment_.follow(*this, {Keys::diarizationEnabled}, [this] { diarization_->refresh(); });
}

// The comparison is exact and case-sensitive, so an unknown name or a differently cased one counts
// as another backend and disables streaming.
bool TranscriptionExperimentalSection::isWhisperBackend(const QString& selectedBackendRaw) {
    return selectedBackendRaw == toRawValue(TranscriptionBackend::whisperLocal);
}

// Each call makes a new badge without a parent. The caller has to place it in a layout or give it
// a parent, as a widget can sit in one place only; badgedRow() does so through its line layout.
QWidget* TranscriptionExperimentalSection::betaBadge() {
    return new ExperimentalBetaBadge;
}

QWidget* TranscriptionExperimentalSection::buildStreamingRow() {
    // The toggles' own description lines stay empty: the explanation under
    // the badge takes their place.
    streaming_ =
        new SToggle(QStringLiteral("Streaming transcription"), QString(),
                    PreferenceBinding::boolean(environment_.defaults, Keys::streamingEnabled,
                                               Defaults::streamingEnabled));
    streaming_->setObjectName(QStringLiteral("streamingToggle"));
    streaming_->setToolTip(
        QStringLiteral("Show partial text in the recording pill while you speak"));
    // A visible label can still take up room when its text is empty, which would push the
    // explanation away from the switch.
    streaming_->descriptionLabel().hide();
    // The Whisper text is just a starting value; the constructor's refresh() picks the right text
    // and colour once the rows are built.
    streamingExplanation_ =
        new VLLabel(whisperExplanation, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    streamingExplanation_->setObjectName(QStringLiteral("streamingExplanation"));
    return badgedRow(streaming_, streamingExplanation_, environment_.resolvedClock());
}

QWidget* TranscriptionExperimentalSection::buildDiarizationRow() {
    diarization_ =
        new SToggle(QStringLiteral("Speaker diarization"), QString(),
                    PreferenceBinding::boolean(environment_.defaults, Keys::diarizationEnabled,
                                               Defaults::diarizationEnabled));
    diarization_->setObjectName(QStringLiteral("diarizationToggle"));
    diarization_->setToolTip(
        QStringLiteral("Identify and label different speakers in the transcript"));
    diarization_->descriptionLabel().hide();
    // Kept in a local variable because this text does not depend on the backend and is not changed
    // after construction, unlike the streaming explanation.
    auto* explanation = new VLLabel(
        QStringLiteral("Labels different speakers in the transcript. Best with local dictation "
                       "and two-person conversations."),
        VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    explanation->setObjectName(QStringLiteral("diarizationExplanation"));
    return badgedRow(diarization_, explanation, environment_.resolvedClock());
}

// Reads the store at each call and keeps nothing, so refresh() sees a backend changed elsewhere.
// The last argument is the fallback for a key that is not set.
bool TranscriptionExperimentalSection::backendIsWhisper() const {
    return isWhisperBackend(PreferenceReading::text(*environment_.defaults, Keys::selectedBackend,
                                                    QString(Defaults::selectedBackendShown)));
}

void TranscriptionExperimentalSection::refresh() {
    const bool whisper = backendIsWhisper();
    streaming_->refresh();
    // Only the ability to click changes here; nothing is written to the store. If streaming is on
    // and the user moves to a cloud engine, the switch stays on but grey with the warning under
    // it, and going back to Whisper makes it usable again with the same value.
    streaming_->setEnabled(whisper);
    streamingExplanation_->setText(whisper ? whisperExplanation : notWhisperExplanation);
    streamingExplanation_->setColor(whisper ? VLColor::textTertiary() : VLColor::warning());
}

} // namespace velmora
