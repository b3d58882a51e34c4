#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureLevels.h"

#include <QString>

namespace velmora {

class AudioChannelMeterView;

// The channel meters of a running live capture, side by side: one for the
// microphone and one for what the computer plays, each with its state word
// and a bar of the source's last peak. A source the capture does not record
// has no meter; with neither, the panel hides.
class MeetingLiveCaptureLevelMeters final : public MeetingsPanel {
    Q_OBJECT

public:
    static inline const QString microphoneTitle = QStringLiteral("Microphone");
    static inline const QString systemAudioTitle = QStringLiteral("Remote/System");

    explicit MeetingLiveCaptureLevelMeters(QWidget* parent = nullptr);

    void present(const MeetingLiveCaptureLevels& levels);

    const AudioChannelMeterView& microphone() const { return *microphone_; }
    const AudioChannelMeterView& systemAudio() const { return *systemAudio_; }

private:
    AudioChannelMeterView* microphone_;
    AudioChannelMeterView* systemAudio_;
};

} // namespace velmora
