/*
 * Turns a pair of optional levels into two meters side by side. The constructor builds both meters
 * and ends by presenting an empty set, so the panel starts hidden; later calls to present show a
 * meter for each level that has a value.
 */
#include "MeetingLiveCaptureLevelMeters.h"

#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/AudioSources/AudioChannelMeterView.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"

#include <QHBoxLayout>

#include <optional>

namespace velmora {
namespace {

void presentLevel(AudioChannelMeterView& meter,
                  const std::optional<MeetingLiveSourceLevel>& level) {
    meter.setVisible(level.has_value());
    // A hidden meter keeps its last activity until a new level overwrites it.
    if (level) {
        meter.setActivity(AudioChannelProjector::activity(1, level->rms, level->peak));
    }
}

} // namespace

MeetingLiveCaptureLevelMeters::MeetingLiveCaptureLevelMeters(QWidget* parent)
    : MeetingsPanel(VLSpacing::medium, VLRadius::tile, parent)
    , microphone_(new AudioChannelMeterView(microphoneTitle, {}, this))
    , systemAudio_(new AudioChannelMeterView(systemAudioTitle, {}, this)) {
    setObjectName(QStringLiteral("liveCaptureLevelMeters"));
    microphone_->setObjectName(QStringLiteral("microphoneLevelMeter"));
    systemAudio_->setObjectName(QStringLiteral("systemAudioLevelMeter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xLarge);
    // Equal stretch splits the row in half; when one meter hides, the layout gives its room to the
    // other.
    row->addWidget(microphone_, 1);
    row->addWidget(systemAudio_, 1);
    present({});
}

void MeetingLiveCaptureLevelMeters::present(const MeetingLiveCaptureLevels& levels) {
    presentLevel(*microphone_, levels.microphone);
    presentLevel(*systemAudio_, levels.systemAudio);
    // One level is enough to keep the panel on screen.
    setVisible(levels.microphone || levels.systemAudio);
}

} // namespace velmora
