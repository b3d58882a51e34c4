/*
 * Lays out one failed test dictation: its message, a fix button that starts hidden, and input
 * controls only for a failure that needs audio input attention. The input controls act on the flow
 * state and preferences given to the constructor, and renderInput reads both back whenever the
 * picker reports a change. The fix button merely emits fixRequested, so its title and its effect
 * come from the owner. The failure is fixed at construction; showing another one takes a new
 * widget.
 */
#include "VerificationFailureContent.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/Microphone/DictationInputPicker.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingInputSelection.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

// Turning auto-default off keeps Enter from pressing one of these buttons inside a dialog, where
// Qt turns it on by default. The name is read as Latin-1, so it should stay plain ASCII.
QPushButton* actionButton(const QString& title, const char* name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace

// The failure argument is moved from in the initializer list, so the body must read failure_
// instead. The flow state is held by reference and has to outlive this widget, whose button
// handlers use it.
VerificationFailureContent::VerificationFailureContent(
    RecordingFailure failure, OnboardingFlowState& state, AppPreferences preferences,
    OnboardingEnvironment::InputDeviceLister listInputDevices, QWidget* parent)
    : QWidget(parent)
    , failure_(std::move(failure))
    , state_(state)
    , preferences_(std::move(preferences))
    , listInputDevices_(std::move(listInputDevices)) {
    setObjectName(QStringLiteral("verificationFailureContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    auto* message =
        new VLLabel(failure_.message(), VLFont::font(VLTypeSize::body), VLColor::error(), this);
    message->setObjectName(QStringLiteral("verificationFailureMessage"));
    message->setWordWrap(true);
    column->addWidget(message);
    fix_ = actionButton(QString(), "verificationFixButton", this);
    // Created for every failure, even one without a fix, because fixButton() dereferences the
    // pointer unchecked. It stays hidden until setFixTitle receives a title.
    fix_->hide();
    connect(fix_, &QPushButton::clicked, this, &VerificationFailureContent::fixRequested);
    column->addWidget(fix_, 0, Qt::AlignLeft);
    if (failure_.needsAudioInputAttention()) {
        buildInputRecovery();
    }
}

// The title doubles as the switch: an empty one hides the button, so no separate flag can disagree
// with the text.
void VerificationFailureContent::setFixTitle(const QString& title) {
    fix_->setText(title);
    fix_->setVisible(!title.isEmpty());
}

// Must run after the constructor has installed its column, as the cast below is unchecked. Running
// it twice would add a second set of controls.
void VerificationFailureContent::buildInputRecovery() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    currentInput_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    currentInput_->setObjectName(QStringLiteral("verificationCurrentInput"));
    currentInput_->setWordWrap(true);
    column->addWidget(currentInput_);
    picker_ = new DictationInputPicker(state_, preferences_, this);
    column->addWidget(picker_);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(VLSpacing::small);
    QPushButton* refresh =
        actionButton(QStringLiteral("Refresh inputs"), "refreshInputsButton", this);
    // Lists the inputs anew on each click, within the click handler, and publishes the result
    // through the flow state. The label is not touched here; it is redrawn through the picker's
    // inputChanged.
    connect(refresh, &QPushButton::clicked, this,
            [this] { state_.setAudioDevices(listInputDevices_()); });
    actions->addWidget(refresh);
    QPushButton* soundSettings =
        actionButton(QStringLiteral("Open Sound settings"), "openSoundSettingsButton", this);
    connect(soundSettings, &QPushButton::clicked, this,
            [] { OnboardingInputSelection::openInputSettings(); });
    actions->addWidget(soundSettings);
    useDefault_ =
        actionButton(QStringLiteral("Use computer default"), "useComputerDefaultButton", this);
    connect(useDefault_, &QPushButton::clicked, this, [this] {
        // The choice is applied against the device list known so far; only then are the inputs
        // listed again and the state updated.
        OnboardingInputSelection::apply(preferences_, QString(), state_.audioDevices());
        state_.setAudioDevices(listInputDevices_());
    });
    actions->addWidget(useDefault_);
    // Takes up the spare width, which keeps the buttons together at the leading edge.
    actions->addStretch();
    column->addLayout(actions);

    // The first drawing is done by hand, as the signal is connected only afterwards. It has to
    // follow the creation of currentInput_ and useDefault_, which renderInput dereferences without
    // a check.
    renderInput();
    connect(picker_, &DictationInputPicker::inputChanged, this,
            &VerificationFailureContent::renderInput);
}

void VerificationFailureContent::renderInput() {
    const AudioSourceConfiguration dictation =
        preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation);
    currentInput_->setText(QStringLiteral("Current input: ") +
                           OnboardingInputSelection::summary(dictation, state_.audioDevices()));
    // With no source set in the dictation configuration there is no choice to undo, so the button
    // disappears.
    useDefault_->setVisible(dictation.source.has_value());
}

} // namespace velmora
