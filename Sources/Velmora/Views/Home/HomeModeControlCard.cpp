/*
 * Presents the active mode and a row of chips for switching it. refresh() reads the active mode
 * from ModeManager, fills the labels, fades them if the mode differs from the one shown before,
 * and rebuilds the chips. A chip's click calls setActiveMode and does not redraw the card itself;
 * nothing here listens to ModeManager, so refresh() must follow each change.
 */
#include "HomeModeControlCard.h"

#include "HomeModeSymbol.h"
#include "HomeSymbolTile.h"
#include "Velmora/Design/HoverChip.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLHoverStyle.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Meetings/FlowLayout.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomePresentationSupport.h"

#include <QBoxLayout>
#include <QPushButton>

namespace velmora {

namespace {

constexpr int iconTileSide = 32;

} // namespace

// The transitions dereference activeRow_ and hints_, and the chip layout is built on chipRow_.
// These members must therefore stay declared in this order, since that order decides their
// initialisation. The double ampersand in the link's text shows as a single one; a lone one would
// mark a keyboard shortcut.
HomeModeControlCard::HomeModeControlCard(ModeManager& modes, const AppState& appState,
                                         std::shared_ptr<UserDefaultsStore> defaults,
                                         NavigationEnvironment navigation, ContinuousClock& clock,
                                         QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , modes_(modes)
    , appState_(appState)
    , defaults_(std::move(defaults))
    , navigation_(std::move(navigation))
    , clock_(clock)
    , link_(new QPushButton(QStringLiteral("AI && Modes"), this))
    , icon_(new HomeSymbolTile(iconTileSide, VLRadius::smallTile, VLTypeSize::title, this))
    , name_(new VLLabel(QString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                        VLColor::textPrimary(), this))
    , context_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this))
    , hints_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this))
    , activeRow_(new QWidget(this))
    , activeRowTransition_(
          new VLAnimatedVisibility(*activeRow_, VLTransition::opacity(), true, clock))
    , hintsTransition_(new VLAnimatedVisibility(*hints_, VLTransition::opacity(), true, clock))
    , chipRow_(new QWidget(this))
    , chipLayout_(new FlowLayout(VLSpacing::small, chipRow_)) {
    setObjectName(QStringLiteral("modeControlCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    layout->setSpacing(VLSpacing::large);

    auto* header = new QHBoxLayout;
    header->addWidget(
        new VLLabel(QStringLiteral("Mode"),
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this));
    header->addStretch(1);
    link_->setObjectName(QStringLiteral("modeSettingsLink"));
    link_->setFlat(true);
    link_->setFont(VLFont::font(VLTypeSize::caption));
    link_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(VLColor::primary().name()));
    link_->setToolTip(QStringLiteral("Open ") + QStringLiteral("Mode").toLower() +
                      QStringLiteral(" settings"));
    VLHoverStyle::apply(*link_, clock);
    VLPointerStyle::apply(*link_);
    header->addWidget(link_);
    layout->addLayout(header);

    activeRow_->setObjectName(QStringLiteral("activeModeRow"));
    auto* active = new QHBoxLayout(activeRow_);
    active->setContentsMargins(0, 0, 0, 0);
    active->setSpacing(VLSpacing::medium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    name_->setObjectName(QStringLiteral("activeModeName"));
    context_->setObjectName(QStringLiteral("activeModeContext"));
    // A long context is shortened to fit the row instead of widening the card.
    context_->setElided(true);
    texts->addWidget(name_);
    texts->addWidget(context_);
    active->addWidget(icon_);
    active->addLayout(texts, 1);
    layout->addWidget(activeRow_);

    // The chips wrap to further lines rather than run past the card's edge.
    chipRow_->setObjectName(QStringLiteral("modeChips"));
    layout->addWidget(chipRow_);

    hints_->setObjectName(QStringLiteral("modeHints"));
    hints_->setWordWrap(true);
    layout->addWidget(hints_);

    connect(link_, &QPushButton::clicked, this,
            [this] { navigation_.showSettingsTab(SettingsWindowTab::aiModes); });
    // Comes last because it writes to the labels, transitions and chip layout set up above.
    refresh();
}

void HomeModeControlCard::refresh() {
    const TranscriptionMode active = modes_.activeMode();
    icon_->setSymbol(HomeModeSymbol::forIcon(active.icon), VLColor::primary());
    name_->setText(active.name);
    // The preference store may be null; streaming then counts as off.
    const bool streaming = defaults_ ? AppPreferences(defaults_).streamingEnabled() : false;
    context_->setText(MainWindowHomePresentationSupport::activeModeContextDescription(
        active, streaming, appState_.selectedBackend()));
    // Missing hints and empty hints are treated alike: both become an empty string, and the line
    // below hides the label.
    const QString hints = active.promptHints.value_or(QString());
    hints_->setText(hints);
    hintsTransition_->setPresentedImmediately(!hints.isEmpty());
    // shownModeId_ is null during the constructor's refresh, so the first mode appears without a
    // fade. Refreshing the same mode does not fade either, even if its name or hints were edited,
    // because the ids are compared. Going from mode A to mode B does.
    if (!shownModeId_.isNull() && active.id != shownModeId_) {
        // The row and the hints of the new mode fade in over the old.
        activeRowTransition_->reenter(VLAnimation::quick());
        hintsTransition_->reenter(VLAnimation::quick());
    }
    // Stored after the comparison above; setting it earlier would make the ids equal and no change
    // would fade.
    shownModeId_ = active.id;
    rebuildChips();
}

// Replaces the chips instead of updating them, so added, removed, renamed or reordered modes need
// no handling of their own.
void HomeModeControlCard::rebuildChips() {
    for (HoverChip* chip : std::as_const(chips_)) {
        // The pressed chip may be what changed the mode: it goes once its
        // click has been handled.
        chipLayout_->removeWidget(chip);
        // deleteLater() leaves the chip alive until control returns to the event loop. Hiding it
        // at once keeps it from showing among the new chips.
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    // takeAt() hands over ownership of the item, so it is deleted here. The loop ends when the
    // layout returns null, leaving it empty for the new chips.
    while (QLayoutItem* item = chipLayout_->takeAt(0)) {
        delete item;
    }
    const QUuid activeId = modes_.activeModeId();
    // Each chip's callback captures its mode by value, because it runs long after this loop's
    // reference has gone. With A, B and C and B active, the chip of B is built as selected;
    // clicking C activates C, and the next refresh() builds C as the selected one.
    for (const TranscriptionMode& mode : modes_.modes()) {
        // The alignment haptic of other platforms has no counterpart here.
        auto* chip = new HoverChip(
            mode.name, HomeModeSymbol::forIcon(mode.icon), mode.id == activeId, VLColor::primary(),
            [this, mode] { modes_.setActiveMode(mode); }, chipRow_, clock_);
        chips_.append(chip);
        chipLayout_->addWidget(chip);
    }
}

} // namespace velmora
