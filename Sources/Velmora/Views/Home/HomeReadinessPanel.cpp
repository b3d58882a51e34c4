/*
 * Lays out the home screen's not-ready view once and then refills it in place. The constructor
 * builds the fixed tree: a row of icon, texts and badge, then the action area, then a grid of
 * status cards. The texts start empty, so the panel has nothing to say until setContent runs. Each
 * setContent call passes one readiness value to the icon, the texts and the action area, while the
 * badge and the cards take their own presentations. No widget is created or removed after
 * construction.
 */
#include "HomeReadinessPanel.h"

#include "HomeReadinessActionArea.h"
#include "HomeStatusBadge.h"
#include "HomeStatusCard.h"
#include "HomeSymbolTile.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace velmora {

namespace {

constexpr int stateIconSide = 42;
constexpr int statusColumns = 2;
constexpr int minimumColumnWidth = 10;

} // namespace

// The action area must not be null, since the constructor body dereferences it. The other children
// are created here with this panel as their parent.
HomeReadinessPanel::HomeReadinessPanel(HomeReadinessActionArea* actionArea, QWidget* parent)
    : QWidget(parent)
    , icon_(new HomeSymbolTile(stateIconSide, VLRadius::panel, VLDisplayTypeSize::tileSymbol, this))
    , headline_(new VLLabel(
          QString(),
          VLFont::font(VLDisplayTypeSize::heroTitle, QFont::Bold, VLFont::Design::rounded),
          VLColor::textPrimary(), this))
    , detail_(new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textSecondary(),
                          this))
    , badge_(new HomeStatusBadge(this))
    , actionArea_(actionArea) {
    setObjectName(QStringLiteral("readinessPanel"));
    icon_->setObjectName(QStringLiteral("readinessIcon"));
    headline_->setObjectName(QStringLiteral("readinessHeadline"));
    headline_->setWordWrap(true);
    detail_->setObjectName(QStringLiteral("readinessDetail"));
    detail_->setWordWrap(true);
    // The action area was built by the caller, so this reparenting puts its deletion in the
    // panel's hands.
    actionArea_->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::large);

    auto* readinessRow = new QHBoxLayout;
    readinessRow->setSpacing(VLSpacing::medium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::small);
    texts->addWidget(headline_);
    texts->addWidget(detail_);
    readinessRow->addWidget(icon_, 0, Qt::AlignTop);
    readinessRow->addLayout(texts, 1);
    readinessRow->addWidget(badge_, 0, Qt::AlignTop);
    layout->addLayout(readinessRow);
    layout->addWidget(actionArea_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(VLSpacing::medium);
    grid->setVerticalSpacing(VLSpacing::medium);
    // Equal stretch shares spare width evenly between the columns, and the small minimum keeps a
    // column from collapsing to nothing.
    for (int column = 0; column < statusColumns; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, minimumColumnWidth);
    }
    // Cards fill the grid row by row: index 1 lands at row 0, column 1, and index 2 at row 1,
    // column 0.
    for (int index = 0; index < 4; ++index) {
        auto* card = new HomeStatusCard(this);
        cards_.append(card);
        grid->addWidget(card, index / statusColumns, index % statusColumns);
    }
    layout->addLayout(grid);
}

QString HomeReadinessPanel::readinessSymbolName(WorkspaceReadiness::State::Kind state) {
    using Kind = WorkspaceReadiness::State::Kind;
    switch (state) {
    case Kind::missingPermissions:
        return QStringLiteral("hand.raised.circle.fill");
    case Kind::persistenceRecovery:
        return QStringLiteral("externaldrive.badge.exclamationmark");
    case Kind::localModelRequired:
        return QStringLiteral("arrow.down.circle.fill");
    case Kind::installWarning:
        return QStringLiteral("shippingbox.circle.fill");
    case Kind::soundServerMissing:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::ready:
        break;
    }
    // The ready state reaches this point and gets an empty name, as it has no icon of its own
    // here.
    return {};
}

void HomeReadinessPanel::setContent(const WorkspaceReadiness& readiness,
                                    const AppStatusPresentation& status,
                                    const QList<MainWindowHomeStatusItem>& items) {
    icon_->setSymbol(readinessSymbolName(readiness.state.kind()), VLColor::primary());
    headline_->setText(readiness.headline);
    detail_->setText(readiness.detail);
    // Hiding an empty detail takes it out of the layout, so no blank line or spacing is left under
    // the headline.
    detail_->setVisible(!readiness.detail.isEmpty());
    badge_->setPresentation(status);
    actionArea_->refresh(readiness);
    // The shorter list sets the end. With three items the fourth card keeps what it showed before,
    // and a fifth item would be ignored.
    for (qsizetype index = 0; index < cards_.size() && index < items.size(); ++index) {
        cards_[index]->setItem(items[index]);
    }
}

} // namespace velmora
