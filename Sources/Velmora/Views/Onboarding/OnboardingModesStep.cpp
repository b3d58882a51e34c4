/*
 * Lays out the page once in the constructor, then keeps two mode cards in step with the shared
 * OnboardingFlowState. The selection is not stored here: a card's callback writes its mode id into
 * the state, and the state's changed signal leads back to both cards, which are compared with the
 * selected id. The callbacks hold references to the state, so it must outlive this widget.
 */
#include "OnboardingModesStep.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingModeOption.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

OnboardingModesStep::OnboardingModesStep(const OnboardingStepContext& context, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingModesStep"));
    OnboardingFlowState& state = context.state;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xxLarge, 0, VLSpacing::xxLarge, 0);
    column->setSpacing(VLSpacing::xLarge);
    column->addWidget(new OnboardingStepHeader(context, SonarMarkState::thinking(),
                                               QStringLiteral("Choose your default mode"), body,
                                               false, this));

    auto* options = new QVBoxLayout;
    options->setSpacing(VLSpacing::small);
    // Builds a card whose starting highlight comes from the state, as the changed connection
    // further down handles later changes only. The card's callback outlives this call, so it
    // copies mode.id instead of keeping the reference to the mode.
    const auto option = [this, &state, &context](const TranscriptionMode& mode,
                                                 const QString& description, bool recommended) {
        auto* card = new OnboardingModeOption(
            mode, description, recommended, state.selectedOnboardingMode() == mode.id,
            [&state, id = mode.id] { state.setSelectedOnboardingMode(id); }, this, context.clock());
        return card;
    };
    smart_ =
        option(BuiltInModes::smart(),
               QStringLiteral("Cleans grammar and filler words, keeps your natural tone"), true);
    smart_->setObjectName(QStringLiteral("smartModeOption"));
    voice_ = option(BuiltInModes::voice(),
                    QStringLiteral("Raw transcription with no AI processing"), false);
    voice_->setObjectName(QStringLiteral("voiceModeOption"));
    options->addWidget(smart_);
    options->addWidget(voice_);
    column->addLayout(options);

    auto* others = new QVBoxLayout;
    others->setSpacing(VLSpacing::small);
    others->addWidget(new VLLabel(QStringLiteral("You also get"),
                                  VLFont::font(VLTypeSize::callout, QFont::Medium),
                                  VLColor::textPrimary(), this));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(VLSpacing::medium);
    // Equal stretch factors of 1 share the row's spare width evenly among the three tiles.
    tiles->addWidget(makeHint(QStringLiteral("envelope"), QStringLiteral("Email"),
                              QStringLiteral("Formats as email")),
                     1);
    tiles->addWidget(makeHint(QStringLiteral("text.cursor"), QStringLiteral("Command"),
                              QStringLiteral("Rewrites selected text")),
                     1);
    tiles->addWidget(makeHint(QStringLiteral("globe"), QStringLiteral("Translate"),
                              QStringLiteral("Outputs in another language")),
                     1);
    others->addLayout(tiles);
    column->addLayout(others);

    auto* closing =
        new VLLabel(closingLine, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    closing->setObjectName(QStringLiteral("modesClosingLine"));
    closing->setWordWrap(true);
    column->addWidget(closing);

    // Both cards are set on each signal, so choosing Voice while Smart is selected clears the one
    // and marks the other in the same pass. A selected id that matches neither leaves both
    // unmarked. With this as the context, the connection ends when the step is destroyed.
    connect(&state, &OnboardingFlowState::changed, this, [this, &state] {
        smart_->setSelected(state.selectedOnboardingMode() == BuiltInModes::smart().id);
        voice_->setSelected(state.selectedOnboardingMode() == BuiltInModes::voice().id);
    });
}

// Makes a tile for display only: it has no callback and its pointer is not kept, so nothing here
// updates it later. Parenting it to the step gives it an owner before the caller adds it to a
// layout.
QWidget* OnboardingModesStep::makeHint(const QString& icon, const QString& name,
                                       const QString& detail) {
    auto* tile = new VLTintedPanel(VLColor::surfaceElevated(), VLRadius::tile, this);
    tile->setObjectName(QStringLiteral("modeHintTile"));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::xSmall);
    auto* symbol = new QLabel(tile);
    symbol->setPixmap(
        SymbolIcon::pixmap(icon, VLColor::accent(), VLTypeSize::headline, devicePixelRatioF()));
    column->addWidget(symbol);
    column->addWidget(new VLLabel(name, VLFont::font(VLTypeSize::callout, QFont::Medium),
                                  VLColor::textPrimary(), tile));
    auto* line =
        new VLLabel(detail, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), tile);
    line->setWordWrap(true);
    column->addWidget(line);
    // Takes up spare height below the text, so symbol and name stay at the top when a neighbouring
    // tile is taller because its detail wraps to more lines.
    column->addStretch();
    return tile;
}

} // namespace velmora
