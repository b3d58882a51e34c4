#pragma once

#include "Velmora/Design/VLCard.h"

namespace velmora {

class VLAnimationDriver;
class VLLabel;

// Shown on the Dictation home while there is no last result: a waveform
// icon that floats gently up and down (at rest with reduced motion), "Ready
// to capture your voice" and the hotkey that starts a recording.
class HomeEmptyResultCard : public VLCard {
    Q_OBJECT

public:
    static constexpr double floatingLift = -3;
    // The card enters from and leaves to this scale, fading.
    static constexpr double transitionScale = 0.96;

    HomeEmptyResultCard(bool reduceMotion, ContinuousClock& clock, QWidget* parent = nullptr);
    ~HomeEmptyResultCard() override;

    // "Ready to capture your voice" over "Press <hotkey> to start recording",
    // or, with no hotkey, that the compositor must bind it first.
    void setHotkeyDisplay(const std::optional<QString>& hotkey);
    // What the engine lacks, in place of the ready texts.
    void setEngineMissing(const QString& headline, const QString& detail);
    const VLLabel& title() const { return *title_; }
    const VLLabel& hint() const { return *hint_; }
    bool isFloating() const { return isFloating_; }
    // The icon's vertical offset now.
    double iconOffset() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Icon;

    const bool reduceMotion_;
    VLAnimationDriver* floating_;
    Icon* icon_;
    VLLabel* hint_;
    VLLabel* title_ = nullptr;
    bool isFloating_ = false;
};

} // namespace velmora
