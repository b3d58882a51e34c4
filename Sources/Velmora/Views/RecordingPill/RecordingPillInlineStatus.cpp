/*
 * Lays out one status row whose symbol, texts and cancel action can each be replaced on their own
 * after construction. The row keeps the current action itself, and the button's single connection
 * looks it up on each click. The button factory is static, so other content can use the same
 * Cancel button without the row.
 */
#include "RecordingPillInlineStatus.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora {

RecordingPillInlineStatus::RecordingPillInlineStatus(const QString& icon, const QColor& accent,
                                                     QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , title_(
          new VLLabel(QString(), VLFont::font(12, QFont::DemiBold), VLColor::textPrimary(), this))
    , subtitle_(new VLLabel(QString(), VLFont::font(11), VLColor::textSecondary(), this))
    , cancelButton_(makeCancelButton(QString(), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    // The stored icon starts empty and the stored colour invalid, so this first call draws the
    // symbol for any real icon.
    setIcon(icon, accent);
    layout->addWidget(symbol_);
    layout->addWidget(title_);
    subtitle_->setElided(true);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    layout->addWidget(subtitle_, 1);
    // Hidden explicitly, because otherwise the button would appear along with the row before
    // setCancel has supplied an action.
    cancelButton_->hide();
    layout->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (cancelAction_) {
            cancelAction_();
        }
    });
}

// The button comes back without a click handler, which the caller has to connect; the parent owns
// it.
QPushButton* RecordingPillInlineStatus::makeCancelButton(const QString& help, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Cancel"), parent);
    button->setObjectName(QStringLiteral("cancelButton"));
    button->setFont(VLFont::font(11));
    button->setToolTip(help);
    button->setFocusPolicy(Qt::NoFocus);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::mini);
    VLPointerStyle::apply(*button);
    return button;
}

void RecordingPillInlineStatus::setTexts(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    // The subtitle may be elided to fit the row, so the tooltip carries the whole text.
    subtitle_->setToolTip(subtitle);
}

void RecordingPillInlineStatus::setIcon(const QString& icon, const QColor& accent) {
    if (icon == icon_ && accent == accent_) {
        return;
    }
    icon_ = icon;
    accent_ = accent;
    symbol_->setPixmap(SymbolIcon::pixmap(icon, accent, 13, devicePixelRatioF()));
}

void RecordingPillInlineStatus::setCancel(const QString& help, std::function<void()> action) {
    cancelAction_ = std::move(action);
    cancelButton_->setToolTip(help);
    // Tests the member and not the parameter, which has been moved from and no longer tells
    // whether an action was given.
    cancelButton_->setVisible(static_cast<bool>(cancelAction_));
}

QString RecordingPillInlineStatus::title() const {
    return title_->text();
}

QString RecordingPillInlineStatus::subtitle() const {
    return subtitle_->text();
}

} // namespace velmora
