/*
 * Shows or hides a wrapped label with a checkable button above it. The button's checked state is
 * the only record of whether the detail is open, and a click and a call from code both pass
 * through setExpanded(), which brings the arrow and the label in line with it.
 */
#include "VLTechnicalDetail.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

VLTechnicalDetail::VLTechnicalDetail(const QString& text, const QString& labelObjectName,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QStringLiteral("technicalDetailToggle"));
    toggle_->setText(QStringLiteral("Technical details"));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setFont(VLFont::font(VLTypeSize::caption));
    VLPointerStyle::apply(*toggle_);
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    label_ = new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    label_->setObjectName(labelObjectName);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Matches the unchecked button and its right arrow; no toggled signal arrives for the initial
    // state.
    label_->setVisible(false);
    column->addWidget(label_);

    connect(toggle_, &QToolButton::toggled, this, [this](bool on) { setExpanded(on); });
}

bool VLTechnicalDetail::isExpanded() const {
    return toggle_->isChecked();
}

void VLTechnicalDetail::setExpanded(bool expanded) {
    // When this changes the state, the button emits toggled and setExpanded() runs again from
    // inside the call. The inner run finds the state already set, so no further signal follows and
    // the recursion ends there.
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    label_->setVisible(expanded);
}

} // namespace velmora
