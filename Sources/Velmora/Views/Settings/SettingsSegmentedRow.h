#pragma once

#include "SettingsBinding.h"
#include "SettingsSegmentedOption.h"

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace velmora {

class VLLabel;

// A title, a segmented choice with one checkable segment per option in the
// given order, and an optional help line. Choosing a segment writes that
// option's stored value through the binding; a bound value that names no
// option leaves every segment unchecked.
class SettingsSegmentedRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;

    SettingsSegmentedRow(const QString& title, const std::optional<QString>& help,
                         QList<SettingsSegmentedOption> options, SettingsBinding<QString> selection,
                         QWidget* parent = nullptr);

    const QList<SettingsSegmentedOption>& options() const { return options_; }
    // The segment of the option with this stored value, or none.
    QAbstractButton* segment(const QString& value) const;
    // The stored value of the checked segment, or none.
    std::optional<QString> checkedValue() const;

    VLLabel& titleLabel() const { return *title_; }
    // None without help.
    VLLabel* helpLabel() const { return help_; }

    // Reads the bound value again, after it changed elsewhere.
    void refresh();

private:
    const QList<SettingsSegmentedOption> options_;
    SettingsBinding<QString> selection_;
    VLLabel* title_;
    QButtonGroup* segments_;
    VLLabel* help_ = nullptr;
};

} // namespace velmora
