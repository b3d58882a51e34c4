#pragma once

#include "VelmoraCore/Audio/Sources/AudioOutputDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioDeviceServer.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class SSection;
class SToggle;
class UserDefaultsStore;
class VLLabel;

// The General page's audio and privacy settings: the dictation microphone
// and its channel rule (read-only, with the way to the Audio Devices
// workspace), the computer-wide playback device, which choosing here makes
// the sound server's default, and local-only mode. The playback devices are
// read when the section is first shown, by "Refresh Outputs" and after each
// switch; a failed switch shows why in the error colour and the picker
// returns to the device that really is the default.
class GeneralAudioPrivacySection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 24;

    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // Must be handed in.
        ContinuousClock* clock = nullptr;
        // The sound server's playback devices. Must be handed in.
        std::shared_ptr<const AudioDeviceServer> audioDevices;
    };

    explicit GeneralAudioPrivacySection(Environment environment, QWidget* parent = nullptr);

    const QList<AudioOutputDevice>& outputDevices() const { return outputDevices_; }
    // The decimal number of the device the picker shows, or empty.
    const QString& selectedOutputDevice() const { return selectedOutputDevice_; }
    const std::optional<QString>& audioRoutingMessage() const { return audioRoutingMessage_; }
    bool audioRoutingMessageIsError() const { return audioRoutingMessageIsError_; }

    // Reads the playback devices again; clears the message unless told to
    // keep it.
    void refreshDevices(bool preserveMessage);
    // What picking the entry with this value does: makes that device the
    // default, or returns the picker to the current default when the value
    // names no listed device.
    void applyOutputSelection(const QString& value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAudioDevicesSection();
    QWidget* buildAudioOutputSection();
    QWidget* buildPrivacySection();
    void revertOutputSelection();
    void showInput();
    void showOutputs();
    void showMessage();

    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;
    const std::shared_ptr<const AudioDeviceServer> audioDevices_;
    QList<AudioOutputDevice> outputDevices_;
    QString selectedOutputDevice_;
    std::optional<QString> audioRoutingMessage_;
    bool audioRoutingMessageIsError_ = false;
    bool shownOnce_ = false;

    VLLabel* microphone_ = nullptr;
    VLLabel* inputScope_ = nullptr;
    VLLabel* channelPolicy_ = nullptr;
    VLLabel* playbackOutput_ = nullptr;
    QComboBox* outputPicker_ = nullptr;
    VLLabel* routingMessage_ = nullptr;
    SToggle* localOnly_ = nullptr;
};

} // namespace velmora
