#pragma once

#include "Velmora/Design/VLTypeSize.h"

#include <QToolButton>

namespace velmora {

// The face of the model card's menu: the model's name followed by an up-down
// chevron, without a frame or a drop-down arrow. Clicking opens its menu.
class OnboardingModelMenuButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr int chevronSize = VLTypeSize::caption;

    explicit OnboardingModelMenuButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
