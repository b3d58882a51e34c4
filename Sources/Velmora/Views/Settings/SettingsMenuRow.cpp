/*
 * Lays out a title and a control made by the caller on one line.
 */
#include "SettingsMenuRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>

namespace velmora {

SettingsMenuRow::SettingsMenuRow(const QString& title, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    title_ = new VLLabel(title, VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), this);
    title_->setObjectName(QStringLiteral("menuRowTitle"));
    // Gives short titles a common width; a longer one may grow beyond it.
    title_->setMinimumWidth(minimumTitleWidth);
    title_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    // Takes up the spare width, which pushes the control to the trailing edge.
    row->addStretch(1);
    // Adding the control to the layout also makes this row its parent.
    row->addWidget(control_, 0, Qt::AlignVCenter);
}

} // namespace velmora
