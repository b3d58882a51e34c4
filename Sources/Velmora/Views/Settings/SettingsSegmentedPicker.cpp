/*
 * Shows a row of checkable buttons whose checked state mirrors a value read through one callback,
 * while clicks go out through another. The picker keeps no copy of the choice: a click calls the
 * writer and then reads the value back, so the display follows what was really stored.
 */
#include "SettingsSegmentedPicker.h"

#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include <utility>

namespace velmora {

SettingsSegmentedPicker::SettingsSegmentedPicker(const QStringList& labels, CurrentChoice current,
                                                 Choose choose, QWidget* parent)
    : QWidget(parent)
    , current_(std::move(current))
    , choose_(std::move(choose))
    , segments_(new QButtonGroup(this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The button id is the label's index, which is what both callbacks exchange and what segment()
    // looks up.
    for (int index = 0; index < labels.size(); ++index) {
        auto* segment = new QPushButton(labels.at(index), this);
        segment->setObjectName(QStringLiteral("segment_%1").arg(index));
        segment->setCheckable(true);
        // Inside a dialog, an auto-default button could be triggered by Enter and change the
        // setting.
        segment->setAutoDefault(false);
        segment->setAccessibleName(labels.at(index));
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*segment);
        segments_->addButton(segment, index);
        line->addWidget(segment, 1);
    }
    refresh();
    // idClicked is emitted for clicks, not for setChecked, so refresh() cannot write back.
    connect(segments_, &QButtonGroup::idClicked, this, [this](int index) {
        if (choose_) {
            choose_(index);
        }
        // Qt has already checked the clicked button; if the write was refused or altered, this
        // puts the check back on the stored choice.
        refresh();
    });
}

QAbstractButton* SettingsSegmentedPicker::segment(int index) const {
    return segments_->button(index);
}

std::optional<int> SettingsSegmentedPicker::checkedIndex() const {
    const int index = segments_->checkedId();
    // checkedId() is -1 when nothing is checked.
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

void SettingsSegmentedPicker::refresh() {
    const std::optional<int> current = current_ ? current_() : std::nullopt;
    // An exclusive group cannot uncheck its last checked button.
    segments_->setExclusive(false);
    const QList<QAbstractButton*> buttons = segments_->buttons();
    for (QAbstractButton* button : buttons) {
        button->setChecked(current.has_value() && segments_->id(button) == *current);
    }
    segments_->setExclusive(true);
}

} // namespace velmora
