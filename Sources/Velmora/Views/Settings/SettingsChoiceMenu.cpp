#include "SettingsChoiceMenu.h"

#include <QSignalBlocker>

#include <utility>

namespace velmora {

SettingsChoiceMenu::SettingsChoiceMenu(const QStringList& labels, CurrentChoice current,
                                       Choose choose, QWidget* parent)
    : QComboBox(parent), current_(std::move(current)), choose_(std::move(choose)) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addItems(labels);
    refresh();
    // Only a pick by the user; setting the index in refresh() is silent.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && choose_) {
            choose_(index);
        }
        refresh();
    });
}

void SettingsChoiceMenu::refresh() {
    const QSignalBlocker blocker(this);
    setCurrentIndex(current_ ? current_().value_or(-1) : -1);
}

} // namespace velmora
