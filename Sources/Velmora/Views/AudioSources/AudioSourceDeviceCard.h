#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QStringList>

#include <functional>

class QPushButton;

namespace velmora {

// One input device the system reports: its name, channel count, tags for
// how it is used, and the buttons that make it the dictation or the meeting
// microphone. Built from the parent's values; the buttons call the parent.
class AudioSourceDeviceCard : public VLCard {
    Q_OBJECT

public:
    struct Model {
        AudioInputSourceDevice device;
        bool isSelectedForDictation = false;
        bool isSelectedForMeetings = false;
        bool showsMeetingAction = false;
        std::function<void()> onUseForDictation;
        std::function<void()> onUseForMeetings;
    };

    explicit AudioSourceDeviceCard(Model model, ContinuousClock& clock, QWidget* parent = nullptr);

    const AudioInputSourceDevice& device() const { return model_.device; }
    // The tags shown, in order.
    QStringList tagTexts() const;

    // "1 input channel", "8 input channels".
    static QString channelLine(qint64 inputChannelCount);
    static QString iconSymbol(const AudioInputSourceDevice& device);

private:
    void buildHeader();
    void buildTags();
    void buildButtons();

    const Model model_;
    QStringList tags_;
};

} // namespace velmora
