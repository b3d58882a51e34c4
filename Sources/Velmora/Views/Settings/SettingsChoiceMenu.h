#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// The index of the first element of `choices` whose projected value equals
// `value` exactly; none when no element does.
template <typename Choices, typename Value, typename Projection>
std::optional<int> choiceIndex(const Choices& choices, const Value& value, Projection project) {
    for (int index = 0; index < int(choices.size()); ++index) {
        if (std::invoke(project, choices[index]) == value) {
            return index;
        }
    }
    return std::nullopt;
}

// A pop-up menu of fixed choices over one stored setting. It shows the
// choice the setting holds, or none when the stored value matches no
// choice, and calls `choose` only when the user picks an entry: showing
// or refreshing the menu never writes, so a stored value outside the
// choices stays as it is.
class SettingsChoiceMenu : public QComboBox {
    Q_OBJECT

public:
    // The index of the choice the stored value matches, if any.
    using CurrentChoice = std::function<std::optional<int>()>;
    using Choose = std::function<void(int index)>;

    SettingsChoiceMenu(const QStringList& labels, CurrentChoice current, Choose choose,
                       QWidget* parent = nullptr);

    // Reads the stored value again, after it changed elsewhere.
    void refresh();

private:
    const CurrentChoice current_;
    const Choose choose_;
};

} // namespace velmora
