/*
 * Shows a heading and a fixed list of suggestions on a half-transparent card. The content sits in
 * a constant table, and the constructor turns each entry into a row widget through one helper, in
 * table order. Nothing changes after construction, and the rows have no click handling.
 */
#include "OnboardingNextStepsCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingCard.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int iconFrameWidth = 18;
constexpr double fillOpacity = 0.5;

// Holds plain character pointers so that the table can be constexpr; they must point to text that
// lives as long as the program, as string literals do.
struct Row {
    const char* icon;
    const char* title;
    const char* detail;
};

// A new suggestion needs just another entry here, since the constructor loops over the table.
// Titles and details are read as UTF-8, but icon names as Latin-1.
constexpr Row rows[] = {
    {"tray.full", "Transcripts", "This result is saved with your dictation history."},
    {"square.and.arrow.down", "Import",
     "Bring saved audio into Transcripts or Meetings from those workspaces."},
};

// The symbol on the left, aligned with the title's line; title over detail.
QWidget* makeRow(const Row& content, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("nextStepRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    const QString symbol = QString::fromLatin1(content.icon);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("nextStepIcon"));
    // A pixmap does not carry the name of its symbol, so the name is kept as a dynamic property
    // where it can be looked up on the label.
    icon->setProperty("symbolName", symbol);
    // Rendered once for the pixel ratio the label reports at this moment; it is not drawn again if
    // the ratio changes later.
    icon->setPixmap(SymbolIcon::pixmap(symbol, VLColor::primary(), VLTypeSize::caption,
                                       icon->devicePixelRatioF()));
    // One width for the icon column makes the texts of all rows start at the same place, even if
    // the symbols differ in width.
    icon->setFixedWidth(iconFrameWidth);
    // The label is as tall as one caption line and sits at the top of the row, so the centred
    // symbol lines up with the title and not with the middle of a wrapped detail.
    icon->setFixedHeight(QFontMetrics(VLFont::font(VLTypeSize::caption)).height());
    icon->setAlignment(Qt::AlignCenter);
    line->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::hairline);
    auto* title = new VLLabel(QString::fromUtf8(content.title),
                              VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                              VLColor::textPrimary(), row);
    title->setObjectName(QStringLiteral("nextStepTitle"));
    texts->addWidget(title);
    auto* detail = new VLLabel(QString::fromUtf8(content.detail), VLFont::font(VLTypeSize::caption),
                               VLColor::textSecondary(), row);
    detail->setObjectName(QStringLiteral("nextStepDetail"));
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // The texts take the remaining width, and the detail wraps within it.
    line->addLayout(texts, 1);
    return row;
}

} // namespace

OnboardingNextStepsCard::OnboardingNextStepsCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingNextStepsCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card =
        new OnboardingCard(VLColor::withOpacity(VLColor::surfaceElevated(), fillOpacity), this);
    // The outer layout has no margins, so the card covers the whole widget and its content layout
    // sets the inner spacing.
    outer->addWidget(card);

    auto* column = card->makeContentLayout<QVBoxLayout>(VLSpacing::small);
    auto* heading = new VLLabel(QStringLiteral("Next in ") + AppBranding::displayName,
                                VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                                VLColor::textPrimary(), card);
    heading->setObjectName(QStringLiteral("nextStepsHeading"));
    column->addWidget(heading);
    // The rows are children of the card, which deletes them along with itself, so no pointers to
    // them are kept.
    for (const Row& row : rows) {
        column->addWidget(makeRow(row, card));
    }
}

} // namespace velmora
