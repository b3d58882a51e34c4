/*
 * Shows a meeting's transcripts as a column of cards, narrowed by a search text and switchable
 * between display modes. setContent and setTextDisplayMode store their input and lead to rebuild,
 * which discards the column and makes it again from the stored members. The mode picker feeds back
 * into setTextDisplayMode, and the reprocess buttons call the action stored last. Anything a card
 * shows must therefore come from a member that triggers a rebuild when it changes, or the screen
 * goes stale.
 */
#include "MeetingTranscriptView.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/MeetingLayoutReset.h"
#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

namespace Presentation = MeetingTranscriptPresentationSupport;

// Shared by the quality badge, the quality card and the reprocess card, so their tints match.
constexpr double warningFillOpacity = 0.05;
constexpr double surfaceFillOpacity = 0.5;

// Wraps by default; a caller that needs a single line turns wrapping off afterwards.
VLLabel* selectableText(const QString& name, const QString& text, const QFont& font,
                        const QColor& color, QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A flat inner card: a tinted rounded surface with a column inside.
VLTintedPanel* innerCard(const QString& name, const QColor& fill, QWidget* parent) {
    auto* card = new VLTintedPanel(fill, VLRadius::tile, parent);
    card->setObjectName(name);
    // The card builders cast card->layout() back to QVBoxLayout, so this must remain one.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::xSmall);
    return card;
}

// Used for both transcript quality issues and audio warnings; the symbol and text share the
// warning colour.
VLSymbolLabel* warningRow(const QString& name, const QString& symbol, const QString& text,
                          QWidget* parent) {
    auto* row = new VLSymbolLabel(VLFont::font(VLTypeSize::body), parent);
    row->setObjectName(name);
    row->setContent(symbol, text, VLColor::warning());
    row->setWordWrap(true);
    return row;
}

} // namespace

MeetingTranscriptView::MeetingTranscriptView(QWidget* parent)
    : QWidget(parent), content_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("meetingTranscriptView"));
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(VLSpacing::medium);
}

void MeetingTranscriptView::setContent(const MeetingPresentationSnapshot& snapshot,
                                       const QString& searchText, Reprocess onReprocess) {
    // A long transcript takes a while to lay out: the cards are kept while
    // nothing they show has changed. The buttons call the latest action.
    const bool unchanged = built_ &&
                           snapshot.transcriptArtifacts == snapshot_.transcriptArtifacts &&
                           snapshot.transcriptPlaceholder == snapshot_.transcriptPlaceholder &&
                           searchText == searchText_ &&
                           static_cast<bool>(onReprocess) == static_cast<bool>(onReprocess_);
    // Stored only after the comparison, which needs the old values. They are stored even when
    // nothing is rebuilt, so the newest action is the one called.
    snapshot_ = snapshot;
    searchText_ = searchText;
    onReprocess_ = std::move(onReprocess);
    if (!unchanged) {
        rebuild();
    }
}

// Rebuilds without checking for a change; the picker makes that check before it calls.
void MeetingTranscriptView::setTextDisplayMode(TranscriptTextDisplayMode mode) {
    textDisplayMode_ = mode;
    rebuild();
}

// Ends in one of three states: the placeholder when there is no transcript, a no-matches message
// when the search leaves none, or the picker, if offered, followed by the cards. The missing
// transcript is tested before the search, so a search in a meeting without one still shows the
// placeholder.
void MeetingTranscriptView::rebuild() {
    built_ = true;
    resetMeetingLayout(*content_);
    if (snapshot_.transcriptArtifacts.isEmpty()) {
        content_->addWidget(messageCard(QStringLiteral("transcriptPlaceholder"),
                                        snapshot_.transcriptPlaceholder, VLColor::textSecondary()));
        return;
    }
    const QList<MeetingTranscriptArtifact> shown =
        Presentation::filteredArtifacts(snapshot_.transcriptArtifacts, searchText_);
    if (shown.isEmpty()) {
        content_->addWidget(messageCard(QStringLiteral("transcriptNoMatches"),
                                        Presentation::noMatchesText(searchText_),
                                        VLColor::textTertiary()));
        return;
    }
    // Asks about all transcripts, not just the matching ones, so the picker does not come and go
    // as a search narrows the list. With no match at all it is absent, because of the return
    // above.
    if (Presentation::canShowRawTranscript(snapshot_.transcriptArtifacts)) {
        content_->addWidget(modePicker());
    }
    for (const MeetingTranscriptArtifact& artifact : shown) {
        content_->addWidget(transcriptCard(artifact));
    }
}

QWidget* MeetingTranscriptView::modePicker() {
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("transcriptTextPicker"));
    picker->setAccessibleName(QStringLiteral("Transcript text"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other and a
    // click on the checked one leaves it checked.
    auto* group = new QButtonGroup(picker);
    for (const TranscriptTextDisplayMode mode : allTranscriptTextDisplayModes) {
        auto* segment = new QPushButton(title(mode), picker);
        segment->setObjectName(QStringLiteral("transcriptTextSegment_") + toRawValue(mode));
        // Must come before setChecked, which has no effect on a button that is not checkable.
        segment->setCheckable(true);
        segment->setChecked(mode == textDisplayMode_);
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*segment);
        group->addButton(segment);
        row->addWidget(segment);
        // The mode is captured by value, because the loop variable is gone by the time of a click.
        connect(segment, &QPushButton::clicked, this, [this, mode] {
            // A click on the segment already checked still emits clicked; without this test it
            // would rebuild all cards for nothing.
            if (mode != textDisplayMode_) {
                setTextDisplayMode(mode);
            }
        });
    }
    row->addStretch(1);
    return picker;
}

// Stacks header, audio diagnostics, quality issues, reprocess suggestions and then the text. The
// three middle cards are left out when they have nothing to show, so a transcript without them is
// just a header and its text.
QWidget* MeetingTranscriptView::transcriptCard(const MeetingTranscriptArtifact& artifact) {
    auto* card = new MeetingsPanel(VLSpacing::large, VLRadius::panel, this);
    card->setObjectName(QStringLiteral("transcriptCard"));
    card->setAccessibleName(artifact.displayLabel());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    column->addWidget(headerRow(artifact, card));
    // The presence test has to come first, as the second part dereferences the optional.
    // Diagnostics that exist can still be judged not worth a card.
    if (artifact.importDiagnostics &&
        Presentation::showsAudioDiagnostics(*artifact.importDiagnostics)) {
        column->addWidget(audioDiagnosticsCard(*artifact.importDiagnostics, card));
    }
    if (!artifact.qualityReport.issues.isEmpty()) {
        column->addWidget(qualityCard(artifact.qualityReport, card));
    }
    if (!artifact.reprocessRecommendations.isEmpty()) {
        column->addWidget(reprocessCard(artifact, card));
    }
    // The text depends on textDisplayMode_ at build time, which is why a mode change needs a
    // rebuild.
    column->addWidget(selectableText(
        QStringLiteral("transcriptText"), Presentation::shownText(artifact, textDisplayMode_),
        VLFont::font(VLTypeSize::headline), VLColor::textSecondary(), card));
    return card;
}

QWidget* MeetingTranscriptView::headerRow(const MeetingTranscriptArtifact& artifact,
                                          QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("transcriptHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    auto* label = selectableText(QStringLiteral("transcriptLabel"), artifact.displayLabel(),
                                 VLFont::font(VLTypeSize::callout, QFont::Medium),
                                 VLColor::textPrimary(), header);
    // Undoes the helper's wrapping, so the label stays on one line beside the language and badge.
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
    // Pushes the language and badge to the trailing end, whether or not either is there.
    row->addStretch(1);
    // A transcript without a language gets no label rather than an empty one; a code such as "en"
    // is shown as "EN".
    if (artifact.language) {
        auto* language = selectableText(
            QStringLiteral("transcriptLanguage"), artifact.language->toUpper(),
            VLFont::font(VLTypeSize::tag, QFont::DemiBold), VLColor::textSecondary(), header);
        language->setWordWrap(false);
        row->addWidget(language, 0, Qt::AlignVCenter);
    }
    // The badge follows the report's state, while the quality card follows its list of issues, so
    // one can appear without the other.
    if (const std::optional<QString> badge =
            Presentation::qualityBadgeText(artifact.qualityReport.state)) {
        MeetingCapsule* capsule = MeetingCapsule::text(
            *badge, VLFont::font(VLTypeSize::tag, QFont::DemiBold), VLColor::warning(),
            VLColor::withOpacity(VLColor::warning(), warningFillOpacity), VLSpacing::xSmall,
            VLSpacing::xxSmall, header);
        capsule->setObjectName(QStringLiteral("transcriptQualityBadge"));
        row->addWidget(capsule, 0, Qt::AlignVCenter);
    }
    return header;
}

// The caller makes sure there are issues; an empty list would leave a card with only its title.
QWidget* MeetingTranscriptView::qualityCard(const TranscriptionQualityReport& report,
                                            QWidget* parent) {
    VLTintedPanel* card =
        innerCard(QStringLiteral("transcriptQualityCard"),
                  VLColor::withOpacity(VLColor::warning(), warningFillOpacity), parent);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(selectableText(
        QStringLiteral("qualityCardTitle"), QStringLiteral("Transcript quality"),
        VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary(), card));
    for (const TranscriptionQualityIssue& issue : report.issues) {
        column->addWidget(warningRow(QStringLiteral("qualityIssue"),
                                     Presentation::issueSymbol(issue.kind), issue.message, card));
    }
    return card;
}

// Gives one button with its detail per recommendation, then a single note for them all. The caller
// leaves the card out when there are no recommendations.
QWidget* MeetingTranscriptView::reprocessCard(const MeetingTranscriptArtifact& artifact,
                                              QWidget* parent) {
    VLTintedPanel* card =
        innerCard(QStringLiteral("transcriptReprocessCard"),
                  VLColor::withOpacity(VLColor::warning(), warningFillOpacity), parent);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(selectableText(
        QStringLiteral("reprocessCardTitle"), QStringLiteral("Try local reprocess"),
        VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary(), card));
    for (const TranscriptionReprocessRecommendation& recommendation :
         artifact.reprocessRecommendations) {
        auto* block = new QVBoxLayout;
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(VLSpacing::xxSmall);
        auto* button = new QPushButton(Presentation::reprocessButtonTitle(recommendation), card);
        button->setObjectName(QStringLiteral("reprocessButton"));
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*button);
        // Fixed when the card is built. This stays right because setContent rebuilds when an
        // action appears or goes away.
        button->setEnabled(static_cast<bool>(onReprocess_));
        // The artifact and recommendation are captured as copies: the references lead into a list
        // local to rebuild, which no longer exists when the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, artifact, recommendation] {
            // Reads the member at the click, so an action replaced since the build is the one that
            // runs; calling an empty std::function would throw.
            if (onReprocess_) {
                // A copy: the call may replace this view's content.
                const Reprocess reprocess = onReprocess_;
                reprocess(artifact, recommendation);
            }
        });
        // Left alignment keeps the button at its own width instead of stretching it across the
        // card.
        block->addWidget(button, 0, Qt::AlignLeft);
        block->addWidget(
            selectableText(QStringLiteral("reprocessDetail"), recommendation.detailWithoutNote(),
                           VLFont::font(VLTypeSize::body), VLColor::textSecondary(), card));
        column->addLayout(block);
    }
    column->addWidget(selectableText(QStringLiteral("reprocessNote"), reprocessNote.toString(),
                                     VLFont::font(VLTypeSize::body), VLColor::textTertiary(),
                                     card));
    return card;
}

// Uses the neutral surface tint, not the warning one, because the card can hold a summary with no
// warnings; the loop then adds nothing.
QWidget*
MeetingTranscriptView::audioDiagnosticsCard(const TranscriptionImportAudioDiagnostics& diagnostics,
                                            QWidget* parent) {
    VLTintedPanel* card =
        innerCard(QStringLiteral("audioDiagnosticsCard"),
                  VLColor::withOpacity(VLColor::surface(), surfaceFillOpacity), parent);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(selectableText(
        QStringLiteral("audioDiagnosticsTitle"), QStringLiteral("Audio diagnostics"),
        VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary(), card));
    column->addWidget(selectableText(QStringLiteral("audioDiagnosticsSummary"),
                                     Presentation::audioDiagnosticsSummary(diagnostics),
                                     VLFont::font(VLTypeSize::body), VLColor::textSecondary(),
                                     card));
    // Audio warnings share one symbol, unlike quality issues, whose symbol depends on their kind.
    for (const TranscriptionImportAudioWarning warning : diagnostics.warnings) {
        column->addWidget(warningRow(QStringLiteral("audioDiagnosticsWarning"),
                                     QStringLiteral("exclamationmark.triangle.fill"),
                                     Presentation::warningText(warning), card));
    }
    return card;
}

// Stands in for the transcript cards when there are none to show. The name goes on the card and
// tells the two uses apart; the label inside has the same name in both.
QWidget* MeetingTranscriptView::messageCard(const QString& name, const QString& text,
                                            const QColor& color) {
    auto* card = new MeetingsPanel(VLSpacing::xLarge, VLRadius::panel, this);
    card->setObjectName(name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(selectableText(QStringLiteral("transcriptMessage"), text,
                                     VLFont::font(VLTypeSize::headline), color, card));
    return card;
}

} // namespace velmora
