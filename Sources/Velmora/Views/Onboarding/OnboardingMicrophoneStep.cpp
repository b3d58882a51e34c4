/*
 * Lays out the microphone step and keeps it in line with the app's live state. The two status
 * cards start with empty text and are filled by renderPermission and renderCurrentInput, which run
 * again on signals from the permissions manager and the picker. The mark's level has two feeds,
 * AppState's audio level and, where the environment can supply it, a diagnostics session on the
 * dictation input; both end in showLevel, so the latest report wins. A change in the picker
 * refreshes the input card and restarts the session with the configuration then held in the
 * preferences.
 */
#include "OnboardingMicrophoneStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Microphone/DictationInputPicker.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingInputSelection.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingStatusCard.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMark.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcOnboardingMicrophone, "com.dantrel.OnboardingMicrophone")

// The level a capture would publish for these channels: the loudest one's
// RMS, amplified as the dictation's meter amplifies it.
double loudestChannelLevel(const QList<AudioChannelActivity>& channels) {
    // Starting from zero makes an empty channel list read as silence.
    float loudest = 0.0F;
    for (const AudioChannelActivity& channel : channels) {
        loudest = std::max(loudest, channel.rms);
    }
    // The gain can push a loud channel past full scale, so the result is capped at 1. Channels at
    // 0.1 and 0.3 give 0.3 times levelGain, or 1 if that is more; the quieter channel adds
    // nothing, as the levels are not averaged.
    return std::min(loudest * AudioChannelProjector::levelGain, 1.0F);
}

} // namespace

// The context is kept by reference, here and in the refresh button's handler, so it must outlive
// this widget.
OnboardingMicrophoneStep::OnboardingMicrophoneStep(const OnboardingStepContext& context,
                                                   QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("onboardingMicrophoneStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::large);
    AppState& appState = context.appState;
    header_ = new OnboardingStepHeader(
        context, SonarMarkState::listening(appState.audioLevel()),
        QStringLiteral("Check your microphone path"),
        AppBranding::displayName +
            QStringLiteral(" records from the input selected in Audio Devices. This step shows "
                           "the real setup state instead of a simulated mic animation."),
        false, this);
    column->addWidget(header_);
    // Connected after header_ is set, because showLevel writes to the header's mark.
    connect(&appState, &AppState::audioLevelChanged, this,
            [this, &appState] { showLevel(appState.audioLevel()); });

    // The empty text and the warning colour are placeholders until renderPermission runs at the
    // end of the layout code.
    permission_ = new OnboardingStatusCard(QStringLiteral("Microphone permission"), QString(),
                                           QStringLiteral("mic.fill"), VLColor::warning(), this);
    permission_->setObjectName(QStringLiteral("microphonePermissionCard"));
    column->addWidget(permission_);
    currentInput_ = new OnboardingStatusCard(QStringLiteral("Current input"), QString(),
                                             QStringLiteral("waveform"), VLColor::primary(), this);
    currentInput_->setObjectName(QStringLiteral("currentInputCard"));
    column->addWidget(currentInput_);
    // The picker gets the same flow state and preferences that renderCurrentInput reads, so the
    // card and the picker describe one choice.
    picker_ = new DictationInputPicker(context.state, appState.preferences(), this);
    column->addWidget(picker_);

    auto* note =
        new VLLabel(QStringLiteral("This choice is only for ") + AppBranding::displayName +
                        QStringLiteral(" dictation. Use the sound settings only if the device "
                                       "is missing from this list."),
                    VLFont::font(VLTypeSize::body), VLColor::textTertiary(), this);
    note->setObjectName(QStringLiteral("dictationInputNote"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(VLSpacing::small);
    actions->addStretch();
    auto* soundSettings = new QPushButton(QStringLiteral("Sound settings"), this);
    soundSettings->setObjectName(QStringLiteral("soundSettingsButton"));
    soundSettings->setFlat(true);
    // Qt makes push buttons inside a dialog auto-default, which would let Enter press this one
    // while it has the focus.
    soundSettings->setAutoDefault(false);
    soundSettings->setFont(VLFont::font(VLTypeSize::body));
    // Starts from the button's own palette so that only the text colour changes and the other
    // roles stay as they were.
    QPalette linkColours = soundSettings->palette();
    linkColours.setColor(QPalette::ButtonText, VLColor::primary());
    soundSettings->setPalette(linkColours);
    soundSettings->setToolTip(QStringLiteral("Open the sound settings if the device is missing"));
    VLPointerStyle::apply(*soundSettings);
    connect(soundSettings, &QPushButton::clicked, this,
            [] { OnboardingInputSelection::openInputSettings(); });
    actions->addWidget(soundSettings);
    auto* refresh = new QPushButton(QStringLiteral("Refresh inputs"), this);
    refresh->setObjectName(QStringLiteral("refreshInputsButton"));
    refresh->setAutoDefault(false);
    refresh->setToolTip(QStringLiteral("Rescan available audio input devices"));
    VLStyleSheet::applyBorderedButton(*refresh, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*refresh);
    // The rescan goes into the flow state rather than to the widgets, and the state announces it
    // only if the list differs from the one it holds.
    connect(refresh, &QPushButton::clicked, this,
            [&context] { context.state.setAudioDevices(context.environment.listInputDevices()); });
    actions->addWidget(refresh);
    actions->addStretch();
    column->addLayout(actions);
    column->addStretch();

    // The signals connected below report only later changes, so both cards need this first fill.
    renderPermission();
    renderCurrentInput();
    // renderPermission reads the status and the restriction note together, so either signal runs
    // the whole of it again.
    connect(context.environment.permissions, &PermissionsManager::microphoneStatusChanged, this,
            &OnboardingMicrophoneStep::renderPermission);
    connect(context.environment.permissions, &PermissionsManager::soundServerMissingChanged, this,
            &OnboardingMicrophoneStep::renderPermission);
    // Connected before listen below; Qt calls slots in connection order, so the card names the new
    // input before the session tries to open it.
    connect(picker_, &DictationInputPicker::inputChanged, this,
            &OnboardingMicrophoneStep::renderCurrentInput);

    const OnboardingEnvironment& environment = context.environment;
    // The session needs both the engine maker and the source list. Without either, levelSession_
    // stays null, isListening stays false and the mark follows AppState's level alone.
    if (environment.makeInputEngine && environment.listInputSources) {
        levelSession_ = std::make_unique<AudioSourceDiagnosticsSession>(
            std::nullopt, context.clock(), environment.makeInputEngine,
            environment.listInputSources);
        // A change to no snapshot is passed over, so the mark holds its last level until the next
        // reading or a failed start.
        connect(levelSession_.get(), &AudioSourceDiagnosticsSession::snapshotChanged, this, [this] {
            if (levelSession_->snapshot()) {
                showLevel(loudestChannelLevel(levelSession_->snapshot()->channels));
            }
        });
        // Connected only inside this branch, because listen uses levelSession_ without checking
        // it.
        connect(picker_, &DictationInputPicker::inputChanged, this,
                &OnboardingMicrophoneStep::listen);
        listen();
    }
}

// Defined here because the header only forward-declares the session type, and unique_ptr needs the
// complete type to delete it.
OnboardingMicrophoneStep::~OnboardingMicrophoneStep() = default;

bool OnboardingMicrophoneStep::isListening() const {
    return levelSession_ && levelSession_->isRunning();
}

// Reads the configuration from the preferences on each call, so a new choice has to be stored
// there before inputChanged is emitted. The constructor calls this too, so a start that throws
// must be caught here or the step itself could not be built.
void OnboardingMicrophoneStep::listen() {
    try {
        levelSession_->start(context_.appState.preferences().audioSourceConfiguration(
            AudioCaptureIntent::dictation));
    } catch (const std::exception& error) {
        // The permission card and the input card say what is missing.
        qCInfo(lcOnboardingMicrophone, "No input level to show: %s", error.what());
        // Without this the mark would stay at the last level of the input used before.
        showLevel(0.0);
    }
}

// Stores the level as given, with no clamping here; the session's levels arrive already capped at
// 1.
void OnboardingMicrophoneStep::showLevel(double level) {
    markLevel_ = level;
    header_->mark().setState(SonarMarkState::listening(level));
}

// Needs a permissions manager that is not null. The note is used only while access is not granted:
// a granted status shows "Allowed" in the success colour even if a note exists, and any other
// status shows the note or, without one, "Needs attention".
void OnboardingMicrophoneStep::renderPermission() {
    const PermissionsManager& permissions = *context_.environment.permissions;
    const bool granted = permissions.microphoneStatus() == PermissionStatus::granted;
    const QString needsAttention =
        permissions.microphoneRestrictionNote().value_or(QStringLiteral("Needs attention"));
    permission_->setContent(granted ? QStringLiteral("Allowed") : needsAttention,
                            QStringLiteral("mic.fill"),
                            granted ? VLColor::success() : VLColor::warning());
}

// Combines the stored dictation configuration with the device list in the flow state, so the
// result depends on both being current when this runs.
void OnboardingMicrophoneStep::renderCurrentInput() {
    currentInput_->setContent(
        OnboardingInputSelection::summary(
            context_.appState.preferences().audioSourceConfiguration(AudioCaptureIntent::dictation),
            context_.state.audioDevices()),
        QStringLiteral("waveform"), VLColor::primary());
}

} // namespace velmora
