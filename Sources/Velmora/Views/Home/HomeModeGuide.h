#pragma once

#include "Velmora/Design/VLCard.h"

#include <QList>

#include <memory>

class QPushButton;

namespace velmora {

class ModeManager;
class UserDefaultsStore;

// "How Modes Work" on the Dictation home: a small card per built-in mode
// (icon, name, what it does, its first example struck through over what it
// becomes) in as many columns as the width allows, the active one drawn
// selected; a card makes its mode active.
// "Hide" removes the guide for good (the setting "modeGuideCollapsed");
// the home shows or hides the card as that setting says.
class HomeModeGuide : public VLCard {
    Q_OBJECT

public:
    // The narrowest a card's content gets.
    static constexpr int guideCardWidth = 200;

    HomeModeGuide(ModeManager& modes, std::shared_ptr<UserDefaultsStore> defaults,
                  ContinuousClock& clock, QWidget* parent = nullptr);

    // Whether "Hide" removed the guide.
    bool isCollapsed() const;
    // Shows the selection again.
    void refresh();

    QPushButton& hideButton() const { return *hide_; }
    // One per built-in mode, in order.
    const QList<QPushButton*>& guideCards() const { return cards_; }

private:
    ModeManager& modes_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    QPushButton* hide_;
    QList<QPushButton*> cards_;
};

} // namespace velmora
