#pragma once

#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLSpacing.h"

#include <QColor>
#include <QFont>

#include <optional>

namespace velmora {

// A button of the onboarding footer: the full-width primary action on the
// accent fill, or a plain text action. Disabled, it is drawn at 0.6 opacity.
class OnboardingFooterButton : public VLInteractiveButton {
    Q_OBJECT

public:
    static constexpr double disabledOpacity = 0.6;

    struct Look {
        QFont font;
        QColor text;
        // None for a text action.
        std::optional<QColor> fill;
        int verticalPadding = 0;
        // On each side of the text.
        int horizontalPadding = VLSpacing::small;
    };

    static Look primary();
    static Look back();
    static Look skip();

    OnboardingFooterButton(const QString& text, Look look, QWidget* parent, ContinuousClock& clock);

    double contentOpacity() const { return isEnabled() ? 1.0 : disabledOpacity; }
    const QColor& textColor() const { return look_.text; }
    void setTextColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter) override;

private:
    Look look_;
};

} // namespace velmora
