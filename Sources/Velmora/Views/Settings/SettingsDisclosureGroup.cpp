/*
 * Puts a checkable arrow button above a content widget that it shows or hides. The button's
 * checked state is the only record of the expansion: a click and a call from code both end in
 * setExpanded, which brings the arrow and the content into line with it.
 */
#include "SettingsDisclosureGroup.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

SettingsDisclosureGroup::SettingsDisclosureGroup(const QString& title, QWidget* content,
                                                 QWidget* parent)
    : QWidget(parent), content_(content) {
    // Set on the group itself, so that children inherit the font and colours they don't set
    // themselves.
    setFont(VLFont::font(VLTypeSize::caption));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, VLColor::textSecondary());
    palette.setColor(QPalette::ButtonText, VLColor::textSecondary());
    palette.setColor(QPalette::Text, VLColor::textSecondary());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("disclosureHeader"));
    header_->setText(title);
    header_->setAccessibleName(title);
    header_->setCheckable(true);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setFont(font());
    // A plain line of text with its arrow, not a button face, also while
    // expanded.
    header_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
            .arg(VLColor::textSecondary().name()));
    VLPointerStyle::apply(*header_);
    column->addWidget(header_, 0, Qt::AlignLeft);

    // Makes the group the content's parent, so Qt deletes it with the group. The content must not
    // be null.
    content_->setParent(this);
    column->addWidget(content_);

    // The button starts unchecked and would emit nothing here, so this call sets the first arrow
    // and hides the content.
    setExpanded(false);
    connect(header_, &QToolButton::toggled, this, [this](bool on) { setExpanded(on); });
}

bool SettingsDisclosureGroup::isExpanded() const {
    return header_->isChecked();
}

void SettingsDisclosureGroup::setExpanded(bool expanded) {
    // A changed value emits toggled, which enters this method again with the same value. The inner
    // setChecked then changes nothing, which ends the recursion.
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

} // namespace velmora
