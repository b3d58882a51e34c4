#pragma once

#include "SettingsBinding.h"

#include <QWidget>

class QCheckBox;

namespace velmora {

class VLLabel;

// A check box with a description line under it. The description is always
// there, also when empty. The box shows the bound value and writes every
// change through the binding at once.
class SToggle : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 4;

    SToggle(const QString& label, const QString& description, SettingsBinding<bool> isOn,
            QWidget* parent = nullptr);

    QCheckBox& checkBox() const { return *checkBox_; }
    VLLabel& descriptionLabel() const { return *description_; }
    bool isOn() const;

    // Reads the bound value again, after it changed elsewhere.
    void refresh();

private:
    SettingsBinding<bool> isOn_;
    QCheckBox* checkBox_;
    VLLabel* description_;
};

} // namespace velmora
