#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace velmora {

// A segmented control of fixed choices over one stored setting, without a
// title of its own. The segment of the stored value is checked, none when
// the value matches no choice; only a click writes (`choose`).
class SettingsSegmentedPicker : public QWidget {
    Q_OBJECT

public:
    using CurrentChoice = std::function<std::optional<int>()>;
    using Choose = std::function<void(int index)>;

    SettingsSegmentedPicker(const QStringList& labels, CurrentChoice current, Choose choose,
                            QWidget* parent = nullptr);

    QAbstractButton* segment(int index) const;
    // The index of the checked segment, or none.
    std::optional<int> checkedIndex() const;

    // Reads the stored value again, after it changed elsewhere.
    void refresh();

private:
    const CurrentChoice current_;
    const Choose choose_;
    QButtonGroup* segments_;
};

} // namespace velmora
