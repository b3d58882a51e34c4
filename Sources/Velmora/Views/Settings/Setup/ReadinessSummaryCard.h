#pragma once

#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsSummary.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

namespace velmora {

class VLCard;
class VLIconTile;
class VLLabel;

// The head of the diagnostics page: a card with the readiness tone's
// symbol, the headline over its explanation, and a capsule badge counting
// the rows that need attention ("3 items" over "Need attention") or saying
// "Ready" over "No blockers". The badge reads out as one sentence.
class ReadinessSummaryCard : public QWidget {
    Q_OBJECT

public:
    explicit ReadinessSummaryCard(ContinuousClock& clock, QWidget* parent = nullptr);

    void setSummary(const ReadinessDiagnosticsSummary& summary);

    // "<count> items" above zero, else "Ready".
    static QString badgeTitle(int attentionCount);
    // "Need attention" above zero, else "No blockers".
    static QString badgeSubtitle(int attentionCount);
    // What the badge reads out.
    static QString badgeAccessibleName(int attentionCount);

    VLCard& card() const { return *card_; }
    VLIconTile& toneTile() const { return *tile_; }
    VLLabel& headlineLabel() const { return *headline_; }
    VLLabel& detailLabel() const { return *detail_; }
    QWidget& badge() const { return *badge_; }
    VLLabel& badgeTitleLabel() const { return *badgeTitle_; }
    VLLabel& badgeSubtitleLabel() const { return *badgeSubtitle_; }

private:
    VLCard* card_;
    VLIconTile* tile_;
    VLLabel* headline_;
    VLLabel* detail_;
    QWidget* badge_;
    VLLabel* badgeTitle_;
    VLLabel* badgeSubtitle_;
};

} // namespace velmora
