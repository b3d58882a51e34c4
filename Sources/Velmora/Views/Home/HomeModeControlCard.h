#pragma once

#include "Velmora/Design/VLCard.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"

#include <QList>
#include <QUuid>

#include <memory>

class QPushButton;

namespace velmora {

class FlowLayout;

class AppState;
class HomeSymbolTile;
class HoverChip;
class ModeManager;
class UserDefaultsStore;
class VLAnimatedVisibility;
class VLLabel;

// The active mode on the Dictation home: its icon, name and a one-line
// context ("AI-enhanced • Built-in"), a chip per mode that makes it active,
// the mode's prompt hints, and a link to the mode settings. A change of the
// active mode cross-fades the active row and the hints.
class HomeModeControlCard : public VLCard {
    Q_OBJECT

public:
    HomeModeControlCard(ModeManager& modes, const AppState& appState,
                        std::shared_ptr<UserDefaultsStore> defaults,
                        NavigationEnvironment navigation, ContinuousClock& clock,
                        QWidget* parent = nullptr);

    void refresh();

    QPushButton& settingsLink() const { return *link_; }
    const VLLabel& modeName() const { return *name_; }
    const VLLabel& contextLine() const { return *context_; }
    const VLLabel& hints() const { return *hints_; }
    const HomeSymbolTile& modeIcon() const { return *icon_; }
    // The icon, name and context of the active mode.
    const QWidget& activeRow() const { return *activeRow_; }
    const QList<HoverChip*>& chips() const { return chips_; }

private:
    void rebuildChips();

    ModeManager& modes_;
    const AppState& appState_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const NavigationEnvironment navigation_;
    ContinuousClock& clock_;
    QPushButton* link_;
    HomeSymbolTile* icon_;
    VLLabel* name_;
    VLLabel* context_;
    VLLabel* hints_;
    QWidget* activeRow_;
    VLAnimatedVisibility* activeRowTransition_;
    VLAnimatedVisibility* hintsTransition_;
    QUuid shownModeId_;
    QWidget* chipRow_;
    FlowLayout* chipLayout_;
    QList<HoverChip*> chips_;
};

} // namespace velmora
