/*
 * Lays out one row a single time with empty labels and fills it whenever setItem is called.
 * setItem stores a copy of the item, and the click handler reads that copy at the press, so one
 * connection serves every later item. The row does not act on a destination itself: it passes it
 * to the callback given at construction.
 */
#include "ReadinessDiagnosticRow.h"

#include "ReadinessToneStyle.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

ReadinessDiagnosticRow::ReadinessDiagnosticRow(
    std::function<void(const ReadinessDiagnosticDestination&)> onAction, QWidget* parent)
    : QWidget(parent), onAction_(std::move(onAction)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);

    tile_ = new VLIconTile(QString(), VLIconTile::Size::listRow);
    tile_->setObjectName(QStringLiteral("diagnosticTile"));
    row->addWidget(tile_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    title_ = new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    title_->setObjectName(QStringLiteral("diagnosticTitle"));
    detail_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    detail_->setObjectName(QStringLiteral("diagnosticDetail"));
    detail_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);

    trailing_ = new QWidget;
    trailing_->setObjectName(QStringLiteral("diagnosticTrailing"));
    // A minimum, not a fixed width: values that need less than 112 get columns of equal width, so
    // the texts of neighbouring rows end at the same place.
    trailing_->setMinimumWidth(trailingMinimumWidth);
    auto* trailing = new QVBoxLayout(trailing_);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(VLSpacing::xSmall);
    value_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                         VLColor::primary());
    value_->setObjectName(QStringLiteral("diagnosticValue"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    action_ = makeSettingsSmallButton(QString(), QString(), "diagnosticAction");
    // The value keeps its lines whole: the column widens for it instead.
    trailing->addWidget(value_);
    trailing->addWidget(action_, 0, Qt::AlignRight);
    trailing->addStretch(1);
    row->addWidget(trailing_, 0, Qt::AlignTop);

    // Both tests are needed: reading an empty optional is undefined behaviour, and calling an
    // empty std::function throws. A press with either missing does nothing.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (item_.actionDestination && onAction_) {
            onAction_(*item_.actionDestination);
        }
    });
}

void ReadinessDiagnosticRow::setItem(const ReadinessDiagnosticItem& item) {
    item_ = item;
    const QColor& tone = ReadinessToneStyle::color(item.tone);
    tile_->setSymbol(item.iconName);
    tile_->setTint(tone);
    title_->setText(item.title);
    detail_->setText(item.detail);
    value_->setText(item.value);
    value_->setColor(tone);
    // A title without a destination, or the reverse, hides the button, since it would have either
    // nothing to do or nothing to say.
    const bool hasAction = item.actionTitle.has_value() && item.actionDestination.has_value();
    action_->setVisible(hasAction);
    action_->setText(item.actionTitle.value_or(QString()));
    action_->setToolTip(item.detail);
    setAccessibleName(item.title);
}

} // namespace velmora
