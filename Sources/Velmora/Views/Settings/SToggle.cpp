/*
 * Ties a check box to a two-way binding. refresh() pulls the bound value in with signals blocked,
 * and the toggled handler pushes the user's changes out.
 */
#include "SToggle.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

SToggle::SToggle(const QString& label, const QString& description, SettingsBinding<bool> isOn,
                 QWidget* parent)
    : QWidget(parent), isOn_(std::move(isOn)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    checkBox_ = new QCheckBox(label, this);
    checkBox_->setObjectName(QStringLiteral("toggleCheckBox"));
    column->addWidget(checkBox_, 0, Qt::AlignLeft);

    description_ =
        new VLLabel(description, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    description_->setObjectName(QStringLiteral("toggleDescription"));
    description_->setWordWrap(true);
    column->addWidget(description_);

    refresh();
    connect(checkBox_, &QCheckBox::toggled, this, [this](bool checked) {
        // Either half of the binding may be empty: without set the box still toggles but stores
        // nothing.
        if (isOn_.set) {
            isOn_.set(checked);
        }
    });
}

// Answers from the box, so after an outside change it gives the old state until refresh() runs.
bool SToggle::isOn() const {
    return checkBox_->isChecked();
}

void SToggle::refresh() {
    // Without this, setChecked would emit toggled and write the value just read.
    const QSignalBlocker blocker(checkBox_);
    checkBox_->setChecked(isOn_.get ? isOn_.get() : false);
}

} // namespace velmora
