/*
 * Lays out a title, a row of option buttons and an optional help text, and keeps the buttons in
 * step with a bound string. Button ids are positions in the option list, so a click translates id
 * to stored value, and a refresh translates the stored value back to a checked button. The binding
 * holds the truth: after each click the row reads it again instead of relying on the button's own
 * state.
 */
#include "SettingsSegmentedRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

SettingsSegmentedRow::SettingsSegmentedRow(const QString& title, const std::optional<QString>& help,
                                           QList<SettingsSegmentedOption> options,
                                           SettingsBinding<QString> selection, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , selection_(std::move(selection))
    , segments_(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    title_ = new VLLabel(title, VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), this);
    title_->setObjectName(QStringLiteral("segmentedTitle"));
    title_->setWordWrap(true);
    column->addWidget(title_);

    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    // Ids follow the list order, and options_ is const, so an id stays a valid index for the row's
    // lifetime.
    for (int index = 0; index < options_.size(); ++index) {
        const SettingsSegmentedOption& option = options_.at(index);
        auto* segment = new QPushButton(option.label, this);
        // Named by stored value, not by position or label, so lookups survive reordering and
        // relabelling.
        segment->setObjectName(QStringLiteral("segment_") + option.value);
        segment->setCheckable(true);
        segment->setAccessibleName(option.label);
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        segments_->addButton(segment, index);
        picker->addWidget(segment);
    }
    // Takes the leftover width, which keeps the segments together at the leading edge.
    picker->addStretch(1);
    column->addLayout(picker);

    if (help.has_value()) {
        help_ =
            new VLLabel(*help, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
        help_->setObjectName(QStringLiteral("segmentedHelp"));
        help_->setWordWrap(true);
        column->addWidget(help_);
    }

    refresh();
    connect(segments_, &QButtonGroup::idClicked, this, [this](int index) {
        // A binding without a setter makes the row read-only in effect: the click writes nothing
        // and the refresh below restores the previous check.
        if (selection_.set && index >= 0 && index < options_.size()) {
            selection_.set(options_.at(index).value);
        }
        refresh();
    });
}

// If two options share a value, the first one is returned; an unknown value gives null, which
// callers must check.
QAbstractButton* SettingsSegmentedRow::segment(const QString& value) const {
    for (int index = 0; index < options_.size(); ++index) {
        if (options_.at(index).value == value) {
            return segments_->button(index);
        }
    }
    return nullptr;
}

std::optional<QString> SettingsSegmentedRow::checkedValue() const {
    const int index = segments_->checkedId();
    // Covers the -1 that checkedId() gives when the bound value matched no option.
    if (index < 0 || index >= options_.size()) {
        return std::nullopt;
    }
    return options_.at(index).value;
}

void SettingsSegmentedRow::refresh() {
    const QString current = selection_.get ? selection_.get() : QString();
    // An exclusive group cannot uncheck its last checked button.
    segments_->setExclusive(false);
    // Compares by exact, case-sensitive text. With values "a" and "b" and a stored "c", both
    // buttons end up unchecked and checkedValue() returns nothing.
    for (int index = 0; index < options_.size(); ++index) {
        segments_->button(index)->setChecked(options_.at(index).value == current);
    }
    segments_->setExclusive(true);
}

} // namespace velmora
