#pragma once

#include <QFont>
#include <QToolButton>

namespace velmora {

class ModeManager;

// The active mode's name as a small brand-coloured capsule; pressing it
// opens a menu of every mode with a checkmark on the active one, and
// choosing one makes it active (and stores the choice). Follows the mode
// manager while it is shown.
class MenuBarModePicker final : public QToolButton {
    Q_OBJECT

public:
    explicit MenuBarModePicker(ModeManager& modes, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();
    void refresh();
    void rebuildMenu();

    ModeManager& modes_;
};

} // namespace velmora
