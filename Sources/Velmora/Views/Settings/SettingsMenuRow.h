#pragma once

#include <QWidget>

namespace velmora {

class VLLabel;

// A title at the leading edge, in a frame at least 170 wide, and a control
// (usually a menu whose own label is hidden) at the trailing edge, both
// centred vertically.
class SettingsMenuRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumTitleWidth = 170;
    static constexpr int spacing = 16;

    SettingsMenuRow(const QString& title, QWidget* control, QWidget* parent = nullptr);

    VLLabel& titleLabel() const { return *title_; }
    QWidget& control() const { return *control_; }

private:
    VLLabel* title_;
    QWidget* control_;
};

} // namespace velmora
