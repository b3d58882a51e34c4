/*
 * Gives onboarding's cards the panel corner radius and a border in the raised surface colour.
 */
#include "OnboardingCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"

namespace velmora {

OnboardingCard::OnboardingCard(const QColor& fill, QWidget* parent)
    : VLTintedPanel(fill, VLRadius::panel, parent) {
    setBorder(VLColor::surfaceRaised());
}

} // namespace velmora
