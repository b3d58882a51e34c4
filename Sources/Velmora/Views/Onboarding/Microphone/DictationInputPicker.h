#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QList>
#include <QWidget>

class QComboBox;

namespace velmora {

class OnboardingFlowState;
class VLLabel;

// The card that chooses the input dictation records from: the computer's
// default input first, then every listed device by name. A choice is stored
// at once; the card follows the run's device list and the stored dictation
// source, and announces `inputChanged` after redrawing for either.
class DictationInputPicker : public QWidget {
    Q_OBJECT

public:
    DictationInputPicker(OnboardingFlowState& state, AppPreferences preferences,
                         QWidget* parent = nullptr);

    QComboBox& menu() const { return *menu_; }
    // Shown only while no device is listed.
    VLLabel& emptyWarning() const { return *emptyWarning_; }

Q_SIGNALS:
    void inputChanged();

private:
    void render();
    void choose(int index);

    OnboardingFlowState& state_;
    const AppPreferences preferences_;
    QComboBox* menu_;
    VLLabel* emptyWarning_;
    // The devices the menu's entries were made from.
    QList<AudioInputDevice> listed_;
    bool builtOnce_ = false;
};

} // namespace velmora
