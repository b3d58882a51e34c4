/*
 * Lays out a title and a tinted status at opposite ends of a row, and repeats both in the
 * accessible name. The title is fixed at construction, while setStatus can replace the status at
 * any time; the getters read from the labels, so no second copy needs updating.
 */
#include "MeetingPermissionStatusRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>

namespace velmora {

MeetingPermissionStatusRow::MeetingPermissionStatusRow(const QString& title,
                                                       const QString& statusLabel,
                                                       const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , title_(new VLLabel(title, VLFont::font(VLTypeSize::body), VLColor::textPrimary(), this))
    , status_(new VLLabel(statusLabel, VLFont::font(VLTypeSize::caption, QFont::DemiBold), tint,
                          this)) {
    title_->setObjectName(QStringLiteral("permissionTitle"));
    status_->setObjectName(QStringLiteral("permissionStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // The stretch takes the free width and so pushes the status to the far end.
    row->addStretch(1);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    // Gives, for example, "Microphone: Granted" as one phrase.
    setAccessibleName(title + QStringLiteral(": ") + statusLabel);
}

QString MeetingPermissionStatusRow::title() const {
    return title_->text();
}

QString MeetingPermissionStatusRow::statusLabel() const {
    return status_->text();
}

QColor MeetingPermissionStatusRow::tint() const {
    return status_->color();
}

// Text, tint and accessible name change together; without the last step a screen reader would go
// on announcing the old status.
void MeetingPermissionStatusRow::setStatus(const QString& statusLabel, const QColor& tint) {
    status_->setText(statusLabel);
    status_->setColor(tint);
    setAccessibleName(title_->text() + QStringLiteral(": ") + statusLabel);
}

} // namespace velmora
