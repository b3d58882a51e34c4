#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSession.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QVBoxLayout;

namespace velmora {

class AudioSourceDeviceCard;
class AudioSourcePermissionRow;
class AudioSourcePresetCard;
class ContinuousClock;
struct DesktopEnvironment;
class NotificationCenter;
class PermissionsManager;
class VLCard;
class VLLabel;

// The Audio Devices workspace: the two permissions capture needs, the
// dictation microphone (and on builds that capture system audio the meeting
// microphone) with its channel rule and a five-second test capture with live
// meters, and every input device the system reports, each one press away
// from becoming the dictation or meeting microphone. Every choice is stored
// at once in the preferences under its capture purpose.
class AudioSourcesWorkspaceView : public QWidget {
    Q_OBJECT

public:
    // Where the view sits: as the main window's workspace it scrolls and
    // heads itself; as a Setup page it is one block of Setup's scrolling
    // column under the page's own header, as wide as Setup's form.
    enum class Placement { workspace, setupPage };

    // What the workspace reads, asks and records with.
    struct Environment {
        PermissionsManager* permissions;
        ContinuousClock* clock;                                  // counts the test's automatic stop
        AudioSourceDiagnosticsSession::EngineFactory makeEngine; // records a test
        std::function<QList<AudioInputSourceDevice>()> availableInputSources;
        NotificationCenter* notifications; // hot-plug notices
        AppDistributionChannel channel;

        // The program's: the given permissions, clock and notice board, the
        // test capture of `desktop` and this build's channel.
        static Environment standard(const DesktopEnvironment& desktop,
                                    PermissionsManager& permissions, ContinuousClock& clock,
                                    NotificationCenter& notifications);
    };

    // Seconds after which a test capture stops by itself.
    static constexpr double testCaptureSeconds = 5;
    // Content narrower than this stacks the preset blocks.
    static constexpr double presetGridBreakpoint = 980;
    // The narrowest column of the "Detected Inputs" grid.
    static constexpr int detectedInputMinimumWidth = 260;

    AudioSourcesWorkspaceView(AppPreferences preferences, Environment environment,
                              QWidget* parent = nullptr,
                              Placement placement = Placement::workspace);
    ~AudioSourcesWorkspaceView() override;

    const QList<AudioInputSourceDevice>& devices() const { return devices_; }
    const AudioSourceConfiguration& dictationConfiguration() const { return dictation_; }
    const AudioSourceConfiguration& meetingMicrophoneConfiguration() const {
        return meetingMicrophone_;
    }
    const AudioSourceConfiguration& meetingSystemAudioConfiguration() const {
        return meetingSystemAudio_;
    }
    const std::optional<QString>& feedbackMessage() const { return feedbackMessage_; }
    AudioSourceDiagnosticsSession& diagnosticsSession() { return *diagnosticsSession_; }
    bool supportsSystemAudio() const;

    // The layout at the current width.
    double contentWidth() const { return contentWidth_; }
    bool isPresetGridHorizontal() const;
    int detectedInputColumns() const { return detectedInputColumns_; }

    // Reads the input devices afresh; changes nothing else.
    void refreshDevices();
    // Makes the device the source of the purpose, keeping its channel rule.
    void apply(const AudioInputSourceDevice& device, AudioCaptureIntent intent);
    // Starts a test capture of the configuration.
    void testCapture(const AudioSourceConfiguration& configuration);
    // Stores the configuration and shows it.
    void saveConfiguration(const AudioSourceConfiguration& configuration);
    // Whether the diagnostics session's snapshot is the test of this
    // configuration: the same source name, purpose and channel rule.
    bool snapshotMatches(const AudioSourceConfiguration& configuration) const;
    static bool snapshotMatches(const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot,
                                const AudioSourceConfiguration& configuration);

    // How the confirmation names a purpose: "dictation", "meetings", ...
    static QString intentLabel(AudioCaptureIntent intent);
    // The preset grid's column count for a content width.
    static int detectedInputColumns(double contentWidth);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPage();
    void buildContent(QWidget& owner);
    QWidget* buildHeader();
    QWidget* buildPermissionStrip();
    QWidget* buildPresetGrid();
    QWidget* buildDetectedInputs();
    QWidget* buildMeetings();
    void connectSources();

    AudioSourceConfiguration currentConfiguration(AudioCaptureIntent intent) const;
    void setFeedbackMessage(const QString& message);
    void applyWidth(double availableWidth);
    void rebuildDeviceCards();
    void refreshTestStates();
    void refreshRemoteStatus();

    AppPreferences preferences_;
    const Environment environment_;
    const Placement placement_;
    std::unique_ptr<AudioSourceDiagnosticsSession> diagnosticsSession_;
    QList<AudioInputSourceDevice> devices_;
    AudioSourceConfiguration dictation_;
    AudioSourceConfiguration meetingMicrophone_;
    AudioSourceConfiguration meetingSystemAudio_;
    std::optional<QString> feedbackMessage_;

    double contentWidth_ = 0;
    int detectedInputColumns_ = 1;

    QWidget* content_ = nullptr;
    QBoxLayout* presetGrid_ = nullptr;
    AudioSourcePermissionRow* microphoneRow_ = nullptr;
    AudioSourcePermissionRow* screenRecordingRow_ = nullptr;
    AudioSourcePresetCard* dictationCard_ = nullptr;
    AudioSourcePresetCard* meetingCard_ = nullptr;
    VLCard* emptyDevicesCard_ = nullptr;
    QWidget* deviceGrid_ = nullptr;
    QGridLayout* deviceGridLayout_ = nullptr;
    QList<AudioSourceDeviceCard*> deviceCards_;
    VLLabel* feedbackLabel_ = nullptr;
    VLLabel* remoteStatus_ = nullptr;
};

} // namespace velmora
