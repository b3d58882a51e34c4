#pragma once

#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTintedPanel.h"

namespace velmora {

// The surface of onboarding's cards: a rounded panel in the given fill with
// the card border, its content inset 16 on every side.
class OnboardingCard : public VLTintedPanel {
    Q_OBJECT

public:
    explicit OnboardingCard(const QColor& fill, QWidget* parent = nullptr);

    // The layout of the card's content, made once.
    template <typename BoxLayout>
    BoxLayout* makeContentLayout(int spacing) {
        auto* layout = new BoxLayout(this);
        layout->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                                   VLSpacing::large);
        layout->setSpacing(spacing);
        return layout;
    }
};

} // namespace velmora
