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
// becomes), the active one drawn selected; a card makes its mode active.
// "Hide" removes the guide for good (the setting "modeGuideCollapsed").
class HomeModeGuide : public VLCard {
    Q_OBJECT

public:
    static constexpr int guideCardWidth = 200;

    HomeModeGuide(ModeManager& modes, std::shared_ptr<UserDefaultsStore> defaults,
                  ContinuousClock& clock, QWidget* parent = nullptr);

    // Shows the selection again; hides the guide once it is collapsed.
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
