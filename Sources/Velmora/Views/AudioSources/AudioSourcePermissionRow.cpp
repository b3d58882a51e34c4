/*
 * Draws a permission's name and state on a rounded background, with a button while the permission
 * is not granted. The constructor and setStatus both end in refresh, which derives the symbol,
 * colour, button text and visibility from status_. A click hands the current status to the action;
 * the row does not change its status itself but waits for setStatus.
 */
#include "AudioSourcePermissionRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <utility>

namespace velmora {

AudioSourcePermissionRow::AudioSourcePermissionRow(QString title, PermissionStatus status,
                                                   Action action, QWidget* parent)
    : QWidget(parent)
    , title_(std::move(title))
    , action_(std::move(action))
    , status_(status)
    , label_(new VLSymbolLabel(VLFont::font(VLTypeSize::body), this))
    , button_(new QPushButton(this)) {
    label_->setObjectName(QStringLiteral("permissionStatus"));
    button_->setObjectName(QStringLiteral("permissionAction"));
    VLStyleSheet::applyBorderedButton(*button_, VLStyleSheet::ControlSize::small);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::small, VLSpacing::medium,
                            VLSpacing::small);
    row->setSpacing(VLSpacing::small);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // The handler reads status_ at the time of the click, so the action gets the latest status
    // passed to setStatus, not the one from construction. An empty action is skipped, since
    // calling it would throw.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (action_) {
            action_(status_);
        }
    });
    refresh();
}

void AudioSourcePermissionRow::setStatus(PermissionStatus status) {
    if (status_ == status) {
        return;
    }
    status_ = status;
    refresh();
}

QString AudioSourcePermissionRow::actionTitle(PermissionStatus status) {
    // Only notDetermined gives "Allow"; every other status gives "Open Settings". That includes
    // granted, for which refresh hides the button.
    return status == PermissionStatus::notDetermined ? QStringLiteral("Allow")
                                                     : QStringLiteral("Open Settings");
}

void AudioSourcePermissionRow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), VLRadius::tile, VLRadius::tile);
    // The background is painted here, beneath the label and the button, which are child widgets
    // and draw on top of it.
    painter.fillPath(fill, VLColor::surfaceElevated());
}

void AudioSourcePermissionRow::refresh() {
    const bool granted = status_ == PermissionStatus::granted;
    label_->setContent(granted ? QStringLiteral("checkmark.circle.fill")
                               : QStringLiteral("info.circle.fill"),
                       title_, granted ? VLColor::primary() : VLColor::warning());
    button_->setText(actionTitle(status_));
    // A hidden widget takes no room in the layout, so a granted row shrinks to its label.
    button_->setVisible(!granted);
}

} // namespace velmora
