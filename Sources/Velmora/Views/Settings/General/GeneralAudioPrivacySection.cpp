/*
 * Shows and edits the audio and privacy settings of the General page, with stored preferences and
 * the sound server's devices taking separate paths. The constructor builds the rows, then fills
 * them through the show functions. Preference changes arrive by the store's valueChanged signal
 * and redraw the microphone texts or the local-only toggle. Playback devices are read by
 * refreshDevices into outputDevices_, from which the selection and the picker's entries follow. A
 * pick goes through applyOutputSelection, which switches the default and then reads the devices
 * back.
 */
#include "GeneralAudioPrivacySection.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Design/VLWheelGuard.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Audio/Sources/AudioDeviceRoutingError.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Settings/General/AudioPrivacyPresentationSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
namespace Presentation = AudioPrivacyPresentationSupport;

// A title, a value and a note, one under the other.
struct ThreeTexts {
    // Has no parent when threeTexts returns it, so the caller must place it in a widget tree. The
    // two labels are its children and live only as long as it does.
    QWidget* row;
    VLLabel* value;
    VLLabel* note;
};

ThreeTexts threeTexts(const QString& title, const QString& note) {
    auto* row = new QWidget;
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);
    lines->addWidget(
        new VLLabel(title, VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    auto* value =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    value->setWordWrap(true);
    auto* noteLabel = new VLLabel(note, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    noteLabel->setWordWrap(true);
    lines->addWidget(value);
    lines->addWidget(noteLabel);
    return {row, value, noteLabel};
}

// A button at the leading edge of its row.
QHBoxLayout* leadingButton(QPushButton* button) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(button);
    // Takes up the spare width; without it the button could be widened to fill the row.
    line->addStretch(1);
    return line;
}

} // namespace

GeneralAudioPrivacySection::GeneralAudioPrivacySection(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , clock_(requiredService(environment.clock, "clock"))
    , audioDevices_(requiredService(environment.audioDevices, "audioDevices")) {
    setObjectName(QStringLiteral("generalAudioPrivacySection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(buildAudioDevicesSection());
    column->addWidget(buildAudioOutputSection());
    routingMessage_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::success());
    routingMessage_->setObjectName(QStringLiteral("audioRoutingMessage"));
    routingMessage_->setWordWrap(true);
    column->addWidget(routingMessage_);
    column->addWidget(buildPrivacySection());
    // The builders above must have run, since these functions write straight to the widgets they
    // created. No devices have been read yet, so showOutputs puts in the disabled placeholder,
    // which stays until refreshDevices finds a device.
    showInput();
    showOutputs();
    showMessage();

    // Having this as the context ends the connection together with the section. The playback
    // device is not a stored preference, so no key here concerns it.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == Keys::audioSourceConfigurations || key == Keys::selectedAudioDevice) {
            showInput();
        } else if (key == Keys::localOnlyMode) {
            localOnly_->refresh();
        }
    });
    // The activated signal comes only from a pick by the user, not from code that changes the
    // index, so refilling the picker in showOutputs cannot start another switch.
    connect(outputPicker_, &QComboBox::activated, this,
            [this](int index) { applyOutputSelection(outputPicker_->itemData(index).toString()); });
}

// The value labels and the microphone's note stay blank here; they are kept in members for
// showInput to fill.
QWidget* GeneralAudioPrivacySection::buildAudioDevicesSection() {
    auto* section = new SSection(clock_, QStringLiteral("Audio Devices"),
                                 QStringLiteral("Dictation microphone, meeting microphone, channel "
                                                "routing, and level checks live in Audio "
                                                "Devices."));
    section->setObjectName(QStringLiteral("audioDevicesSection"));
    const ThreeTexts microphone = threeTexts(QStringLiteral("Dictation Microphone"), QString());
    microphone_ = microphone.value;
    microphone_->setObjectName(QStringLiteral("dictationMicrophoneValue"));
    inputScope_ = microphone.note;
    inputScope_->setObjectName(QStringLiteral("dictationMicrophoneNote"));
    const ThreeTexts channel = threeTexts(
        QStringLiteral("Channel Policy"),
        QStringLiteral("Use Test Capture in Audio Devices to confirm signal, clipping, and the "
                       "active input before recording."));
    channelPolicy_ = channel.value;
    channelPolicy_->setObjectName(QStringLiteral("channelPolicyValue"));
    QPushButton* open = makeSettingsSmallButton(
        QStringLiteral("Open Audio Devices"),
        QStringLiteral("Open Audio Devices to choose devices, test levels, and route inputs"),
        "openAudioDevicesButton");
    // The navigation environment is looked up at the click, because the section may not yet sit in
    // its window while it is being built.
    connect(open, &QPushButton::clicked, this, [this] {
        NavigationEnvironment::of(*this).navigateToMainTab(MainWindowTab::audioSources);
    });
    section->addWidget(new SRow(microphone.row, nullptr, clock_));
    section->addWidget(new SDivider);
    section->addWidget(new SRow(channel.row, nullptr, clock_));
    section->addWidget(new SDivider);
    section->addWidget(new SRow(leadingButton(open), nullptr, clock_));
    return section;
}

QWidget* GeneralAudioPrivacySection::buildAudioOutputSection() {
    auto* section =
        new SSection(clock_, QStringLiteral("Audio Output"),
                     QStringLiteral("Changes your computer's default playback device for ") +
                         AppBranding::displayName +
                         QStringLiteral(" previews, completion sounds, and other apps."));
    section->setObjectName(QStringLiteral("audioOutputSection"));
    const ThreeTexts playback =
        threeTexts(QStringLiteral("Playback Output"), QStringLiteral("Computer-wide"));
    playbackOutput_ = playback.value;
    playbackOutput_->setObjectName(QStringLiteral("playbackOutputValue"));
    outputPicker_ = new QComboBox;
    outputPicker_->setObjectName(QStringLiteral("outputDevicePicker"));
    outputPicker_->setToolTip(QStringLiteral("Choose the computer's current playback device"));
    outputPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The computer's output changes only by an explicit choice.
    VLWheelGuard::refuseWheel(*outputPicker_);
    QPushButton* refresh = makeSettingsSmallButton(
        QStringLiteral("Refresh Outputs"), QStringLiteral("Rescan available audio output devices"),
        "refreshOutputsButton");
    // Passing true keeps the routing message, so a rescan by hand does not wipe the result of the
    // last switch.
    connect(refresh, &QPushButton::clicked, this, [this] { refreshDevices(true); });
    section->addWidget(new SRow(playback.row, nullptr, clock_));
    section->addWidget(new SDivider);
    section->addWidget(new SRow(new SettingsMenuRow(QStringLiteral("Output Device"), outputPicker_),
                                nullptr, clock_));
    section->addWidget(new SDivider);
    section->addWidget(new SRow(leadingButton(refresh), nullptr, clock_));
    return section;
}

QWidget* GeneralAudioPrivacySection::buildPrivacySection() {
    auto* section = new SSection(
        clock_, QStringLiteral("Privacy"),
        QStringLiteral("When enabled, cloud transcription and cloud AI providers are disabled. "
                       "Local Whisper, Parakeet, Ollama, and downloads you ask for keep using "
                       "their own local or service connections."));
    section->setObjectName(QStringLiteral("privacySection"));
    localOnly_ = new SToggle(
        QStringLiteral("Local-only mode"),
        QStringLiteral("Disable cloud transcription and cloud AI providers. Local Whisper, "
                       "Parakeet, and Ollama remain available."),
        PreferenceBinding::boolean(defaults_, Keys::localOnlyMode,
                                   AppPreferencesDefaults::localOnlyMode));
    localOnly_->setObjectName(QStringLiteral("localOnlyModeToggle"));
    localOnly_->setToolTip(QStringLiteral("Disables cloud transcription (OpenAI, Deepgram, Groq) "
                                          "and cloud AI enhancement"));
    section->addWidget(new SRow(localOnly_, nullptr, clock_));
    return section;
}

void GeneralAudioPrivacySection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again when the page is reopened or the window restored; the flag limits
    // this automatic device read to the first one.
    if (!shownOnce_) {
        shownOnce_ = true;
        refreshDevices(true);
    }
}

void GeneralAudioPrivacySection::refreshDevices(bool preserveMessage) {
    if (!preserveMessage) {
        audioRoutingMessage_.reset();
        audioRoutingMessageIsError_ = false;
    }
    // The selection is worked out from the list just read, and both must be in place before
    // showOutputs looks the selection up among the entries.
    outputDevices_ = AudioCaptureManager::availableOutputDevices(*audioDevices_);
    selectedOutputDevice_ = Presentation::defaultOutputSelection(outputDevices_);
    showOutputs();
    showMessage();
}

void GeneralAudioPrivacySection::applyOutputSelection(const QString& value) {
    bool parsed = false;
    // The text "57" gives id 57 with parsed true. Empty text, as on the placeholder entry, or a
    // number above 4294967295 gives id 0 with parsed false. The test below needs parsed as well as
    // the lookup, which could otherwise match a device numbered 0.
    const quint32 id = value.toUInt(&parsed, 10);
    const auto device =
        std::find_if(outputDevices_.begin(), outputDevices_.end(),
                     [id](const AudioOutputDevice& candidate) { return candidate.id == id; });
    if (!parsed || device == outputDevices_.end()) {
        // The picker already shows the rejected entry after a pick, so it has to be put back.
        revertOutputSelection();
        return;
    }
    // Copied now because refreshDevices replaces outputDevices_, after which the device iterator
    // is no longer valid.
    const QString name = device->name;
    try {
        AudioCaptureManager::setSystemDefaultOutputDevice(*audioDevices_, id);
    } catch (const AudioDeviceRoutingError& error) {
        // Moves the picker back to the device the server still reports as default. It also clears
        // the message, so it must run before the error text is set or it would wipe it.
        refreshDevices(false);
        audioRoutingMessage_ = error.message();
        audioRoutingMessageIsError_ = true;
        showMessage();
        return;
    }
    // The earlier message stays up during this call and is replaced right after; the showMessage
    // below is what brings the new text to the label.
    refreshDevices(true);
    audioRoutingMessage_ = Presentation::outputSwitchedMessage(name);
    audioRoutingMessageIsError_ = false;
    showMessage();
}

// Works from the list already in memory, so it restores the default as it was at the last read,
// without asking the server again.
void GeneralAudioPrivacySection::revertOutputSelection() {
    selectedOutputDevice_ = Presentation::defaultOutputSelection(outputDevices_);
    showOutputs();
}

void GeneralAudioPrivacySection::showInput() {
    const AudioSourceConfiguration dictation =
        AppPreferences(defaults_).audioSourceConfiguration(AudioCaptureIntent::dictation);
    microphone_->setText(AudioSourcePresentationSupport::sourceLabel(dictation));
    const std::optional<QString> scope = Presentation::inputScopeDescription(dictation);
    inputScope_->setText(scope.value_or(QString()));
    // An absent scope hides the label, so the layout closes the gap instead of keeping an empty
    // line.
    inputScope_->setVisible(scope.has_value());
    channelPolicy_->setText(
        AudioSourcePresentationSupport::channelPolicyLabel(dictation.channelPolicy));
}

void GeneralAudioPrivacySection::showOutputs() {
    playbackOutput_->setText(Presentation::outputDescription(outputDevices_));
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from listeners of the picker until the function returns.
    const QSignalBlocker blocker(outputPicker_);
    outputPicker_->clear();
    if (outputDevices_.isEmpty()) {
        // The first entry added to an empty combo box becomes the current one, so the placeholder
        // shows without an index being set before the return.
        outputPicker_->addItem(QStringLiteral("No playback devices available"), QString());
        outputPicker_->setEnabled(false);
        return;
    }
    outputPicker_->setEnabled(true);
    for (const AudioOutputDevice& device : std::as_const(outputDevices_)) {
        outputPicker_->addItem(Presentation::outputPickerLabel(device),
                               Presentation::outputSelectionValue(device));
    }
    // Adding entries has made the first one current, so the index must be set explicitly. With
    // entry values "41" and "57" and a selection of "57", findData gives 1. When nothing matches
    // it gives -1, which leaves the picker with no current entry.
    outputPicker_->setCurrentIndex(outputPicker_->findData(selectedOutputDevice_));
}

// Callers set the text and the error flag first, since both are read here. With no message the
// label is hidden and takes no room in the column.
void GeneralAudioPrivacySection::showMessage() {
    routingMessage_->setVisible(audioRoutingMessage_.has_value());
    routingMessage_->setText(audioRoutingMessage_.value_or(QString()));
    routingMessage_->setColor(audioRoutingMessageIsError_ ? VLColor::error() : VLColor::success());
}

} // namespace velmora
