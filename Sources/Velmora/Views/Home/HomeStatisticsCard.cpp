/*
 * Shows totals computed from the transcription history in two rows of badges, next to a button
 * that runs the caller's action. The constructor makes the badges with empty values and then calls
 * refresh to fill them. The card does not watch the history itself, so refresh has to be called
 * again after a change. hasStatistics and refresh apply the same test of at least one dictation,
 * which lets the owner decide on visibility in step with what refresh will fill in.
 */
#include "HomeStatisticsCard.h"

#include "Velmora/Design/StatBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomeStatistics.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>

namespace velmora {

namespace {

constexpr double secondRowOpacity = 0.75;

} // namespace

// The history is kept by reference and read on each refresh, so it must outlive the card. The
// action may be empty.
HomeStatisticsCard::HomeStatisticsCard(const TranscriptionHistoryManager& history,
                                       std::function<void()> viewTranscripts,
                                       ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , history_(history)
    , viewTranscripts_(new VLInteractiveButton(QStringLiteral("View transcripts"), this, clock)) {
    setObjectName(QStringLiteral("statsCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    layout->setSpacing(VLSpacing::medium);

    auto* first = new QHBoxLayout;
    first->setSpacing(VLSpacing::xLarge);
    // The order in which badges are appended, across both rows, is the order in which refresh
    // assigns values. A badge added here shifts the ones after it.
    for (const QString& label : {QStringLiteral("Dictations"), QStringLiteral("Words captured"),
                                 QStringLiteral("Voice time")}) {
        auto* badge = new StatBadge(label, QString(), this, clock);
        badges_.append(badge);
        first->addWidget(badge);
    }
    first->addStretch(1);
    viewTranscripts_->setObjectName(QStringLiteral("viewTranscriptsButton"));
    viewTranscripts_->setFlat(true);
    viewTranscripts_->setFont(VLFont::font(VLTypeSize::caption));
    viewTranscripts_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(VLColor::primary().name()));
    viewTranscripts_->setToolTip(
        QStringLiteral("View saved dictations and imported file transcripts"));
    VLPointerStyle::apply(*viewTranscripts_);
    first->addWidget(viewTranscripts_);

    // The second row is a widget and not just a layout, because a graphics effect can be set only
    // on a widget. One effect then dims both badges together.
    auto* secondRow = new QWidget(this);
    auto* second = new QHBoxLayout(secondRow);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(VLSpacing::xLarge);
    for (const QString& label : {QStringLiteral("WPM"), QStringLiteral("Avg Length")}) {
        auto* badge = new StatBadge(label, QString(), secondRow, clock);
        badges_.append(badge);
        second->addWidget(badge);
    }
    second->addStretch(1);
    auto* dim = new QGraphicsOpacityEffect(secondRow);
    dim->setOpacity(secondRowOpacity);
    secondRow->setGraphicsEffect(dim);

    layout->addLayout(first);
    layout->addWidget(secondRow);
    connect(viewTranscripts_, &QPushButton::clicked, this, [action = std::move(viewTranscripts)] {
        // Calling an empty std::function throws, so a card built without an action ignores the
        // click.
        if (action) {
            action();
        }
    });
    refresh();
}

bool HomeStatisticsCard::hasStatistics() const {
    return MainWindowHomeStatistics::dictationCount(history_.records().entries()) >= 1;
}

void HomeStatisticsCard::refresh() {
    const QList<TranscriptionRecordListEntry>& records = history_.records().entries();
    const qint64 recordings = MainWindowHomeStatistics::dictationCount(records);
    if (recordings < 1) {
        // A leaving card keeps the numbers it showed last.
        return;
    }
    const MainWindowHomeStatistics statistics = MainWindowHomeStatistics::of(records);
    // Values stand in badge order: index 0 is Dictations and index 4 is Avg Length. The loop below
    // runs over the badges, so this array must have at least as many entries as there are badges.
    const QString values[] = {statistics.dictations, statistics.wordsCaptured, statistics.voiceTime,
                              statistics.wordsPerMinute, statistics.averageLength};
    for (qsizetype index = 0; index < badges_.size(); ++index) {
        badges_[index]->setValue(values[index]);
    }
    // The constructor gives this badge the plural label, and here it is matched to the count. The
    // other labels do not depend on it.
    badges_.first()->setLabel(nounForCount(recordings, u"Dictation", u"Dictations"));
}

} // namespace velmora
