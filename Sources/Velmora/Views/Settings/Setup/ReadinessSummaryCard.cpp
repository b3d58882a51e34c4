/*
 * Builds the card once with blank labels and fills it later from a summary. The constructor nests
 * a tone tile, the headline over the detail and a capsule badge inside a VLCard; setSummary then
 * pushes one summary into all of them. The tone picks the tile's symbol and the colour that tile
 * and badge title share, while the attention count alone picks the badge's words. The card has no
 * readiness to show until setSummary has been called.
 */
#include "ReadinessSummaryCard.h"

#include "ReadinessToneStyle.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A capsule of the surface colour behind its content.
class CapsuleBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The radius is worked out again from the current rectangle at each paint, so the capsule
    // follows the badge when a longer or shorter text resizes it.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        const double radius = VLRadius::capsule(area);
        QPainterPath capsule;
        capsule.addRoundedRect(area, radius, radius);
        painter.fillPath(capsule, VLColor::surface());
    }
};

} // namespace

ReadinessSummaryCard::ReadinessSummaryCard(ContinuousClock& clock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("readinessSummaryCard"));
    // Maximum makes the size hint the upper limit for the height, so spare room on a tall page is
    // not given to the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new VLCard(VLCard::CardElevation::standard, this, clock);
    outer->addWidget(card_);

    // The row is installed on card_, not on this widget, so the tile, labels and badge made
    // without a parent below become children of card_ and are deleted with it.
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                            VLSpacing::xLarge);
    row->setSpacing(VLSpacing::large);

    tile_ = new VLIconTile(QString(), VLIconTile::Size::summary);
    tile_->setObjectName(QStringLiteral("summaryToneTile"));
    row->addWidget(tile_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::small);
    headline_ = new VLLabel(
        QString(), VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
        VLColor::textPrimary());
    headline_->setObjectName(QStringLiteral("summaryHeadline"));
    // Wrapping lets a long headline grow downwards instead of forcing a wide minimum on the page.
    headline_->setWordWrap(true);
    detail_ = new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textSecondary());
    detail_->setObjectName(QStringLiteral("summaryDetail"));
    detail_->setWordWrap(true);
    texts->addWidget(headline_);
    texts->addWidget(detail_);
    // Takes up spare height below the labels, so they stay at the top when the tile or badge is
    // taller.
    texts->addStretch(1);
    // The only stretch factor above zero in the row: the texts get the spare width and the badge
    // ends up at the far edge.
    row->addLayout(texts, 1);
    // Comes on top of the row's own spacing, so the gap between texts and badge is twice
    // VLSpacing::large.
    row->addSpacing(VLSpacing::large);

    badge_ = new CapsuleBackground;
    badge_->setObjectName(QStringLiteral("summaryBadge"));
    auto* badge = new QVBoxLayout(badge_);
    badge->setContentsMargins(VLSpacing::medium, VLSpacing::small, VLSpacing::medium,
                              VLSpacing::small);
    badge->setSpacing(VLSpacing::xSmall);
    // The success colour is only a starting value; setSummary replaces it with the colour of the
    // tone.
    badgeTitle_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                              VLColor::success());
    badgeTitle_->setObjectName(QStringLiteral("summaryBadgeTitle"));
    badgeSubtitle_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    badgeSubtitle_->setObjectName(QStringLiteral("summaryBadgeSubtitle"));
    badge->addWidget(badgeTitle_, 0, Qt::AlignRight);
    badge->addWidget(badgeSubtitle_, 0, Qt::AlignRight);
    // One element for assistive technologies: the labels are not read.
    badgeTitle_->setAccessibleName(QString());
    badgeSubtitle_->setAccessibleName(QString());
    row->addWidget(badge_, 0, Qt::AlignTop);
}

void ReadinessSummaryCard::setSummary(const ReadinessDiagnosticsSummary& summary) {
    const QColor& tone = ReadinessToneStyle::color(summary.tone);
    tile_->setSymbol(ReadinessToneStyle::summarySymbol(summary.tone));
    tile_->setTint(tone);
    headline_->setText(summary.headline);
    detail_->setText(summary.detail);
    badgeTitle_->setText(badgeTitle(summary.attentionCount));
    badgeTitle_->setColor(tone);
    badgeSubtitle_->setText(badgeSubtitle(summary.attentionCount));
    // The labels inside the badge have no accessible name of their own, so this name has to change
    // together with their texts or a screen reader would hear an old count.
    badge_->setAccessibleName(badgeAccessibleName(summary.attentionCount));
}

// All three badge functions split at zero, and a negative count is treated like zero, so title,
// subtitle and spoken name agree.
QString ReadinessSummaryCard::badgeTitle(int attentionCount) {
    return attentionCount > 0 ? countedNoun(attentionCount, u"item", u"items")
                              : QStringLiteral("Ready");
}

QString ReadinessSummaryCard::badgeSubtitle(int attentionCount) {
    if (attentionCount <= 0) {
        return QStringLiteral("No blockers");
    }
    // The verb follows the noun in the title: 1 gives "Needs attention", 3 gives "Need attention".
    return attentionCount == 1 ? QStringLiteral("Needs attention")
                               : QStringLiteral("Need attention");
}

// Joins both visible lines into one sentence: 3 gives "Diagnostics has 3 items needing attention",
// 0 gives "Diagnostics ready".
QString ReadinessSummaryCard::badgeAccessibleName(int attentionCount) {
    return attentionCount > 0 ? QStringLiteral("Diagnostics has ") +
                                    countedNoun(attentionCount, u"item", u"items") +
                                    QStringLiteral(" needing attention")
                              : QStringLiteral("Diagnostics ready");
}

} // namespace velmora
