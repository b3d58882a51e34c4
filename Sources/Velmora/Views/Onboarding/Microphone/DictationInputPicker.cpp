/*
 * Builds a card with a device menu and keeps it in step with two sources: the flow state's device
 * list and the stored dictation configuration. A user's pick goes through choose() into the
 * preferences, and a change reported by the store comes back through render(), so the store rather
 * than the menu decides what is shown. render() works with the menu's signals blocked, which keeps
 * a refresh from being taken for a pick.
 */
#include "DictationInputPicker.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingInputSelection.h"
#include "Velmora/Views/Onboarding/OnboardingCard.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora {

// The flow state is held by reference and must outlive the picker.
DictationInputPicker::DictationInputPicker(OnboardingFlowState& state, AppPreferences preferences,
                                           QWidget* parent)
    : QWidget(parent), state_(state), preferences_(std::move(preferences)) {
    setObjectName(QStringLiteral("dictationInputPicker"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnboardingCard(VLColor::surfaceElevated(), this);
    outer->addWidget(card);

    auto* column = card->makeContentLayout<QVBoxLayout>(VLSpacing::small);
    auto* label =
        new VLLabel(QStringLiteral("Dictation input"),
                    VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary(), card);
    label->setObjectName(QStringLiteral("dictationInputLabel"));
    column->addWidget(label);

    menu_ = new QComboBox(card);
    menu_->setObjectName(QStringLiteral("dictationInputMenu"));
    menu_->setAccessibleName(QStringLiteral("Dictation input"));
    menu_->setToolTip(QStringLiteral("Choose the microphone ") + AppBranding::displayName +
                      QStringLiteral(" uses for dictation"));
    // Keeps a long device name from widening the menu and with it the card.
    menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    VLPointerStyle::apply(*menu_);
    column->addWidget(menu_);

    emptyWarning_ = new VLLabel(QStringLiteral("No input devices are visible to Linux right now."),
                                VLFont::font(VLTypeSize::caption), VLColor::warning(), card);
    emptyWarning_->setObjectName(QStringLiteral("noInputDevicesWarning"));
    emptyWarning_->setWordWrap(true);
    column->addWidget(emptyWarning_);

    // This first inputChanged goes out before any listener can be connected, so an owner has to
    // read the starting state itself.
    render();
    connect(menu_, &QComboBox::currentIndexChanged, this, &DictationInputPicker::choose);
    connect(&state_, &OnboardingFlowState::changed, this, &DictationInputPicker::render);
    connect(&preferences_.defaults(), &UserDefaultsStore::valueChanged, this,
            [this](const QString& key) {
                if (key == AppPreferences::Keys::audioSourceConfigurations ||
                    key == AppPreferences::Keys::selectedAudioDevice) {
                    render();
                }
            });
}

void DictationInputPicker::render() {
    const QList<AudioInputDevice>& devices = state_.audioDevices();
    const QString chosen = OnboardingInputSelection::selection(
        preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation));
    // Adding the first entry to an empty combo box makes it current and emits currentIndexChanged.
    // Unblocked, that would run choose(0) and store the computer default over the user's device.
    const QSignalBlocker quiet(menu_);
    // The flag matters when the first device list is empty: it equals the initial listed_, and the
    // default entry would otherwise never be added. Skipping equal lists leaves the entries alone
    // when only the stored choice changed.
    if (!builtOnce_ || devices != listed_) {
        builtOnce_ = true;
        listed_ = devices;
        menu_->clear();
        menu_->addItem(OnboardingInputSelection::systemDefaultInputPickerLabel(devices), QString());
        for (const AudioInputDevice& device : devices) {
            menu_->addItem(device.name, QString::number(device.id));
        }
    }
    // A stored device that is not listed now matches no entry.
    menu_->setCurrentIndex(menu_->findData(chosen));
    // If device 42 is stored and the list becomes empty, the menu keeps just the default entry,
    // findData("42") gives -1 so nothing is selected, and this warning appears.
    emptyWarning_->setVisible(devices.isEmpty());
    Q_EMIT inputChanged();
}

void DictationInputPicker::choose(int index) {
    // An index of -1 has no entry behind it; its missing data would read as empty text and clear
    // the stored source.
    if (index < 0) {
        return;
    }
    OnboardingInputSelection::apply(preferences_, menu_->itemData(index).toString(),
                                    state_.audioDevices());
}

} // namespace velmora
