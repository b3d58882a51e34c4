#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePhase.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QString>

class QPushButton;

namespace velmora {

class VLLabel;

// Which microphone a live meeting records: the input stored for meeting
// microphones (or the system default), a reminder to check levels first, and
// a way to the Audio Devices workspace, open only while no capture runs.
// Follows the stored sources as they change.
class MeetingLiveCaptureAudioSourcesRow final : public MeetingsPanel {
    Q_OBJECT

public:
    static inline const QString guidance =
        QStringLiteral("Check levels before a live meeting so silent inputs, clipping, and "
                       "channel routing are caught early.");
    static inline const QString idleHelp =
        QStringLiteral("Open Audio Devices before starting live capture");
    static inline const QString busyHelp =
        QStringLiteral("Stop live capture before changing sources");

    explicit MeetingLiveCaptureAudioSourcesRow(AppPreferences preferences,
                                               QWidget* parent = nullptr);

    // "Microphone: " and the stored source's name, or "System Default".
    QString microphoneText() const;
    // Only idle lets the user leave for the Audio Devices workspace.
    void setPhase(MeetingLiveCapturePhase phase);

private:
    void refreshMicrophone();

    const AppPreferences preferences_;
    VLLabel* microphone_;
    QPushButton* openAudioDevices_;
};

} // namespace velmora
