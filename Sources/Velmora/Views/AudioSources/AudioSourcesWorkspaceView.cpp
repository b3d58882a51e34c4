/*
 * Builds the page where a user picks input devices for dictation and meetings, and keeps its
 * widgets in step with permissions, hardware and test captures. Edits from a preset card and
 * choices on a device card both end in saveConfiguration, which stores them in the preferences,
 * updates the view's own copy and refreshes what depends on it. The device list is one shared
 * snapshot, replaced by refreshDevices and handed on to the cards. Test results come from a single
 * diagnostics session and reach a preset card only if they belong to its configuration. Building
 * must finish before signals are connected or a width is applied.
 */
#include "AudioSourcesWorkspaceView.h"

#include "AudioSourceDeviceCard.h"
#include "AudioSourcePermissionRow.h"
#include "AudioSourcePresetCard.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLScrollArea.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Services/Desktop/DesktopEnvironment.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Audio/Capture/AudioCaptureError.h"
#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Audio/Sources/AudioSourceInventory.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"
#include "VelmoraCore/Presentation/Navigation/WorkspaceLayoutMetrics.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {
namespace {

// Used for the header when the channel lacks system audio capture. It mentions dictation only,
// because buildContent leaves out the meetings section in that case.
const QString dictationOnlyDetail = QStringLiteral("Choose the microphone and channel ") +
                                    AppBranding::displayName +
                                    QStringLiteral(" uses for dictation. Imported recordings "
                                                   "keep their original audio.");

VLLabel* sectionTitle(const QString& text, QWidget* parent) {
    return new VLLabel(text,
                       VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                       VLColor::textPrimary(), parent);
}

// Installs the new layout on owner, and a widget can hold just one layout, so call this once per
// widget and only on one that has none yet. The owner then owns the layout.
QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The permissions manager, clock and notification center are stored as plain addresses, so they
// must outlive each view built from the result. The engine factory is copied.
AudioSourcesWorkspaceView::Environment AudioSourcesWorkspaceView::Environment::standard(
    const DesktopEnvironment& desktop, PermissionsManager& permissions, ContinuousClock& clock,
    NotificationCenter& notifications) {
    return Environment{
        &permissions,
        &clock,
        desktop.makeAudioInputEngine,
        [devices = desktop.audioDevices] {
            // Asks for the inputs afresh on each call instead of caching them, which is what lets
            // refreshDevices see a device that was plugged in later. The closure holds its own
            // copy of desktop.audioDevices and so does not refer back to desktop.
            return AudioSourceInventory::availableInputSources(*devices);
        },
        &notifications,
        AppDistributionTarget::channel,
    };
}

// The device list and the saved configurations are read before the body runs, since buildPage
// hands them to the cards. connectSources has to follow buildPage because its handlers use the
// permission rows and the dictation card without null checks. applyWidth comes last because it
// needs content_ and presetGrid_; it gives the page a first layout before a resize event arrives.
AudioSourcesWorkspaceView::AudioSourcesWorkspaceView(AppPreferences preferences,
                                                     Environment environment, QWidget* parent,
                                                     Placement placement)
    : QWidget(parent)
    , preferences_(std::move(preferences))
    , environment_(std::move(environment))
    , placement_(placement)
    , diagnosticsSession_(std::make_unique<AudioSourceDiagnosticsSession>(
          testCaptureSeconds, *environment_.clock, environment_.makeEngine,
          environment_.availableInputSources))
    , devices_(environment_.availableInputSources())
    , dictation_(preferences_.audioSourceConfiguration(AudioCaptureIntent::dictation))
    , meetingMicrophone_(
          preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone))
    , meetingSystemAudio_(
          preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingSystemAudio)) {
    setObjectName(QStringLiteral("audioSourcesWorkspace"));
    buildPage();
    connectSources();
    applyWidth(width());
}

AudioSourcesWorkspaceView::~AudioSourcesWorkspaceView() = default;

// Decides at build time whether meetingCard_ and remoteStatus_ get created, and again at each
// rebuild whether device cards offer meetings. The channel must therefore stay the same for the
// life of the view.
bool AudioSourcesWorkspaceView::supportsSystemAudio() const {
    return supports(environment_.channel, AppDistributionCapability::systemAudioCapture);
}

// Reads the direction from the layout itself, so the answer reflects the latest applyWidth call
// and there is no separate flag to keep in step.
bool AudioSourcesWorkspaceView::isPresetGridHorizontal() const {
    return presetGrid_->direction() == QBoxLayout::LeftToRight;
}

// Building

void AudioSourcesWorkspaceView::buildPage() {
    // A Setup page brings its own surroundings, so the content goes straight into this widget,
    // with no scroll area, background or margins of its own.
    if (placement_ == Placement::setupPage) {
        buildContent(*this);
        stack(this, 0)->addWidget(content_);
        return;
    }
    auto* scroll = new VLScrollArea(this);
    scroll->setObjectName(QStringLiteral("workspaceScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* outer = stack(this, 0);
    outer->addWidget(scroll);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, VLColor::backgroundDark());
    page->setPalette(background);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                                   VLSpacing::xxLarge);

    buildContent(*page);
    // The alignment keeps the content at the fixed width set by applyWidth; without it the layout
    // cell would span the whole page. The stretch added after it takes up spare height below.
    pageLayout->addWidget(content_, 0, Qt::AlignLeft | Qt::AlignTop);
    pageLayout->addStretch(1);
    // Called last on purpose: a scroll area expects its widget to have a layout before it is set,
    // otherwise the widget may not become visible.
    scroll->setWidget(page);
}

// Creates content_ and fills it from top to bottom, so the order of the calls is the order on
// screen. buildMeetings is the only place that creates meetingCard_ and remoteStatus_, which is
// why later code checks both for null.
void AudioSourcesWorkspaceView::buildContent(QWidget& owner) {
    content_ = new QWidget(&owner);
    content_->setObjectName(QStringLiteral("workspaceContent"));
    auto* column = stack(content_, VLSpacing::xxLarge);
    // On a Setup page the page's header names the devices already.
    if (placement_ == Placement::workspace) {
        column->addWidget(buildHeader());
    }
    column->addWidget(buildPermissionStrip());
    column->addWidget(buildPresetGrid());
    column->addWidget(buildDetectedInputs());
    if (supportsSystemAudio()) {
        column->addWidget(buildMeetings());
    }
}

QWidget* AudioSourcesWorkspaceView::buildHeader() {
    auto* header = new QWidget(content_);
    auto* column = stack(header, VLSpacing::small);
    auto* title =
        new VLLabel(QStringLiteral("Audio Devices"),
                    VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), header);
    title->setObjectName(QStringLiteral("workspaceTitle"));
    auto* detail = new VLLabel(
        supportsSystemAudio() ? QStringLiteral("Choose microphones, channels, and level checks "
                                               "before dictation or meeting capture starts.")
                              : dictationOnlyDetail,
        VLFont::font(VLTypeSize::body), VLColor::textSecondary(), header);
    detail->setObjectName(QStringLiteral("workspaceDetail"));
    detail->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(detail);
    return header;
}

// Each row starts with the status at build time and is kept current by the handlers in
// connectSources. Both rows are built whatever the channel, so those handlers can use them
// unchecked.
QWidget* AudioSourcesWorkspaceView::buildPermissionStrip() {
    auto* strip = new QWidget(content_);
    strip->setObjectName(QStringLiteral("permissionStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    PermissionsManager* permissions = environment_.permissions;
    microphoneRow_ = new AudioSourcePermissionRow(
        QStringLiteral("Microphone"), permissions->microphoneStatus(),
        [this, permissions](PermissionStatus status) {
            // Only an undecided permission can be asked for. Once there is an answer, granted or
            // denied, a click opens the system settings instead, where the user can change it.
            if (status == PermissionStatus::notDetermined) {
                // The manager publishes the answer; the result is not needed.
                QCoro::connect(permissions->requestMicrophone(), this, [](bool) {});
            } else {
                permissions->openMicrophoneSettings();
            }
        },
        strip);
    microphoneRow_->setObjectName(QStringLiteral("microphonePermission"));
    screenRecordingRow_ = new AudioSourcePermissionRow(
        QStringLiteral("System Audio"), permissions->screenRecordingStatus(),
        [permissions](PermissionStatus status) {
            if (status == PermissionStatus::notDetermined) {
                permissions->requestScreenRecording();
            } else {
                permissions->openScreenRecordingSettings();
            }
        },
        strip);
    screenRecordingRow_->setObjectName(QStringLiteral("screenRecordingPermission"));
    row->addWidget(microphoneRow_);
    row->addWidget(screenRecordingRow_);
    row->addStretch(1);
    return strip;
}

// The dictation block is built for every channel, so dictationCard_ is valid after buildPage and
// is used without a null check, unlike meetingCard_.
QWidget* AudioSourcesWorkspaceView::buildPresetGrid() {
    auto* grid = new QWidget(content_);
    grid->setObjectName(QStringLiteral("presetGrid"));
    presetGrid_ = new QBoxLayout(QBoxLayout::TopToBottom, grid);
    presetGrid_->setContentsMargins(0, 0, 0, 0);
    presetGrid_->setSpacing(VLSpacing::xLarge);

    auto* block = new QWidget(grid);
    auto* column = stack(block, VLSpacing::medium);
    column->addWidget(sectionTitle(QStringLiteral("Live Dictation"), block));
    // Both callbacks go through this view. The test callback reads dictation_ when it is clicked,
    // not when the card is built, so it tests the configuration last saved through
    // saveConfiguration.
    dictationCard_ = new AudioSourcePresetCard(
        {
            QStringLiteral("Dictation microphone"),
            QStringLiteral("Used by the Dictation tab and global shortcut, including USB "
                           "interfaces like Scarlett."),
            QStringLiteral("mic.fill"),
            [this](const AudioSourceConfiguration& changed) { saveConfiguration(changed); },
            [this] { testCapture(dictation_); },
        },
        dictation_, devices_, *environment_.clock, block);
    dictationCard_->setObjectName(QStringLiteral("dictationPresetCard"));
    column->addWidget(dictationCard_);
    presetGrid_->addWidget(block, 1, Qt::AlignTop);
    return grid;
}

QWidget* AudioSourcesWorkspaceView::buildDetectedInputs() {
    auto* section = new QWidget(content_);
    section->setObjectName(QStringLiteral("detectedInputs"));
    auto* column = stack(section, VLSpacing::medium);

    auto* heading = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    text->addWidget(sectionTitle(QStringLiteral("Detected Inputs"), section));
    auto* detail = new VLLabel(
        supportsSystemAudio()
            ? QStringLiteral(
                  "USB interfaces, virtual devices, and multichannel inputs available right now.")
            : QStringLiteral("USB interfaces and microphones available right now."),
        VLFont::font(VLTypeSize::body), VLColor::textSecondary(), section);
    detail->setObjectName(QStringLiteral("detectedInputsDetail"));
    detail->setWordWrap(true);
    text->addWidget(detail);
    heading->addLayout(text, 1);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), section);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    VLStyleSheet::applyBorderedButton(*refresh);
    VLPointerStyle::apply(*refresh);
    connect(refresh, &QPushButton::clicked, this, &AudioSourcesWorkspaceView::refreshDevices);
    heading->addWidget(refresh, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    // Stands in for the grid when the device list is empty. rebuildDeviceCards shows exactly one
    // of the two.
    emptyDevicesCard_ = new VLCard(VLCard::CardElevation::standard, section, *environment_.clock);
    emptyDevicesCard_->setObjectName(QStringLiteral("noDevicesCard"));
    auto* emptyLayout = new QVBoxLayout(emptyDevicesCard_);
    emptyLayout->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                                    VLSpacing::xLarge);
    auto* emptyText = new VLLabel(
        QStringLiteral("No input sources are currently visible to Linux."),
        VLFont::font(VLTypeSize::headline), VLColor::textSecondary(), emptyDevicesCard_);
    emptyText->setWordWrap(true);
    emptyLayout->addWidget(emptyText);
    column->addWidget(emptyDevicesCard_);

    deviceGrid_ = new QWidget(section);
    deviceGrid_->setObjectName(QStringLiteral("deviceGrid"));
    deviceGridLayout_ = new QGridLayout(deviceGrid_);
    deviceGridLayout_->setContentsMargins(0, 0, 0, 0);
    deviceGridLayout_->setHorizontalSpacing(VLSpacing::medium);
    deviceGridLayout_->setVerticalSpacing(VLSpacing::medium);
    deviceGridLayout_->setAlignment(Qt::AlignTop);
    column->addWidget(deviceGrid_);

    // Starts hidden, so it takes no room in the column until setFeedbackMessage has something to
    // say.
    feedbackLabel_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), section);
    feedbackLabel_->setObjectName(QStringLiteral("feedbackMessage"));
    feedbackLabel_->setWordWrap(true);
    feedbackLabel_->hide();
    column->addWidget(feedbackLabel_);

    // Has to come after emptyDevicesCard_, deviceGrid_ and deviceGridLayout_ exist, as it uses
    // them unchecked. It also runs before the first applyWidth, so detectedInputColumns_ must
    // already hold a nonzero starting value.
    rebuildDeviceCards();
    return section;
}

QWidget* AudioSourcesWorkspaceView::buildMeetings() {
    auto* block = new QWidget(content_);
    block->setObjectName(QStringLiteral("meetingsBlock"));
    auto* column = stack(block, VLSpacing::medium);
    column->addWidget(sectionTitle(QStringLiteral("Live Meetings"), block));
    meetingCard_ = new AudioSourcePresetCard(
        {
            QStringLiteral("Meeting Microphone"),
            QStringLiteral("Your side of a live meeting, stored separately from remote audio."),
            QStringLiteral("person.wave.2.fill"),
            [this](const AudioSourceConfiguration& changed) { saveConfiguration(changed); },
            [this] { testCapture(meetingMicrophone_); },
        },
        meetingMicrophone_, devices_, *environment_.clock, block);
    meetingCard_->setObjectName(QStringLiteral("meetingPresetCard"));
    column->addWidget(meetingCard_);

    // Remote audio gets a status text rather than a preset card, so nothing on this page edits
    // meetingSystemAudio_ through a menu.
    auto* remote = new VLCard(VLCard::CardElevation::standard, block, *environment_.clock);
    remote->setObjectName(QStringLiteral("remoteSystemStatus"));
    auto* row = new QHBoxLayout(remote);
    row->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large, VLSpacing::large);
    row->setSpacing(VLSpacing::medium);
    row->addWidget(
        new VLIconTile(QStringLiteral("speaker.wave.2.fill"), VLIconTile::Size::regular, remote), 0,
        Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    text->addWidget(new VLLabel(QStringLiteral("Remote/System"),
                                VLFont::font(VLTypeSize::callout, QFont::Medium),
                                VLColor::textPrimary(), remote));
    remoteStatus_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), remote);
    remoteStatus_->setObjectName(QStringLiteral("remoteStatusText"));
    remoteStatus_->setWordWrap(true);
    text->addWidget(remoteStatus_);
    row->addLayout(text, 1);
    column->addWidget(remote);
    refreshRemoteStatus();
    return block;
}

// Every connection names this view as its receiver, so Qt drops them when the view is destroyed,
// even though the permissions manager and notification center live on.
void AudioSourcesWorkspaceView::connectSources() {
    PermissionsManager* permissions = environment_.permissions;
    connect(permissions, &PermissionsManager::microphoneStatusChanged, this,
            [this](PermissionStatus status) { microphoneRow_->setStatus(status); });
    connect(permissions, &PermissionsManager::screenRecordingStatusChanged, this,
            [this](PermissionStatus status) {
                screenRecordingRow_->setStatus(status);
                // The remote text depends on this same permission, so it has to change together
                // with the row. On channels without the meetings section the call returns at once.
                refreshRemoteStatus();
            });
    // Posted on whichever thread noticed the change; handled here.
    connect(environment_.notifications, &NotificationCenter::notificationPosted, this,
            [this](const QString& name, const QVariantMap& /*userInfo*/) {
                // The center delivers every posted name through this one signal, so other
                // notifications have to be filtered out here.
                if (name == AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged) {
                    refreshDevices();
                }
            });
    // A card's test state combines the snapshot with the running flag, and the two are announced
    // separately. Listening to one alone would leave a card stale when only the other changes.
    connect(diagnosticsSession_.get(), &AudioSourceDiagnosticsSession::snapshotChanged, this,
            &AudioSourcesWorkspaceView::refreshTestStates);
    connect(diagnosticsSession_.get(), &AudioSourceDiagnosticsSession::isRunningChanged, this,
            &AudioSourcesWorkspaceView::refreshTestStates);
}

// Behaviour

void AudioSourcesWorkspaceView::refreshDevices() {
    devices_ = environment_.availableInputSources();
    dictationCard_->setDevices(devices_);
    if (meetingCard_) {
        meetingCard_->setDevices(devices_);
    }
    rebuildDeviceCards();
}

// The one path by which a configuration changes, whether the edit came from a preset card or a
// device card. It writes to the preferences first, then to the field for that intent, and only
// then refreshes, because rebuildDeviceCards and refreshTestStates both read those fields.
void AudioSourcesWorkspaceView::saveConfiguration(const AudioSourceConfiguration& configuration) {
    preferences_.setAudioSourceConfiguration(configuration, configuration.intent);
    switch (configuration.intent) {
    case AudioCaptureIntent::dictation:
        dictation_ = configuration;
        dictationCard_->setConfiguration(dictation_);
        break;
    case AudioCaptureIntent::meetingMicrophone:
        meetingMicrophone_ = configuration;
        if (meetingCard_) {
            meetingCard_->setConfiguration(meetingMicrophone_);
        }
        break;
    case AudioCaptureIntent::meetingSystemAudio:
        meetingSystemAudio_ = configuration;
        break;
    case AudioCaptureIntent::advanced:
        // No field or card here holds this intent, so there is nothing to refresh after storing
        // it.
        return; // stored only
    }
    rebuildDeviceCards();
    refreshTestStates();
}

AudioSourceConfiguration
AudioSourcesWorkspaceView::currentConfiguration(AudioCaptureIntent intent) const {
    switch (intent) {
    case AudioCaptureIntent::dictation:
        return dictation_;
    case AudioCaptureIntent::meetingMicrophone:
        return meetingMicrophone_;
    case AudioCaptureIntent::meetingSystemAudio:
        return meetingSystemAudio_;
    case AudioCaptureIntent::advanced:
        break;
    }
    return AudioSourceConfiguration{AudioCaptureIntent::advanced, std::nullopt,
                                    AudioChannelPolicy::automaticActiveChannel(), false};
}

// Changes only the source; the channel policy and the other settings of that intent carry over.
// The device argument normally lives in the callback of the clicked card, and saveConfiguration
// discards that card while this method still needs device.name. The deferred deletion in
// rebuildDeviceCards is what keeps the reference valid.
void AudioSourcesWorkspaceView::apply(const AudioInputSourceDevice& device,
                                      AudioCaptureIntent intent) {
    AudioSourceConfiguration configuration = currentConfiguration(intent);
    configuration.source = device.sourceIdentity();
    saveConfiguration(configuration);
    setFeedbackMessage(device.name + QStringLiteral(" is ready for ") + intentLabel(intent) +
                       QStringLiteral("."));
}

// The feedback line reports the start or the reason it failed; results arrive later through the
// session's signals. The message is set after start returns, so a throw never leaves "Listening
// to" on screen. Other exception types pass through to the caller.
void AudioSourcesWorkspaceView::testCapture(const AudioSourceConfiguration& configuration) {
    try {
        diagnosticsSession_->start(configuration);
        setFeedbackMessage(QStringLiteral("Listening to ") +
                           AudioSourcePresentationSupport::sourceLabel(configuration) +
                           QStringLiteral("."));
    } catch (const AudioCaptureError& error) {
        setFeedbackMessage(error.message());
    } catch (const PlatformError& error) {
        setFeedbackMessage(error.description());
    }
}

bool AudioSourcesWorkspaceView::snapshotMatches(
    const AudioSourceConfiguration& configuration) const {
    return snapshotMatches(diagnosticsSession_->snapshot(), configuration);
}

// Compares the three things that identify a test: source label, intent and channel policy. If a
// dictation test ran with the mix policy and the user then switches to automatic, the policies
// differ and the result no longer belongs to the card; switching back makes it match again. An
// empty snapshot matches nothing.
bool AudioSourcesWorkspaceView::snapshotMatches(
    const std::optional<AudioSourceDiagnosticsSnapshot>& snapshot,
    const AudioSourceConfiguration& configuration) {
    return snapshot &&
           snapshot->sourceName == AudioSourcePresentationSupport::sourceLabel(configuration) &&
           snapshot->intent == configuration.intent &&
           snapshot->channelPolicy == configuration.channelPolicy;
}

QString AudioSourcesWorkspaceView::intentLabel(AudioCaptureIntent intent) {
    switch (intent) {
    case AudioCaptureIntent::dictation:
        return QStringLiteral("dictation");
    case AudioCaptureIntent::meetingMicrophone:
        return QStringLiteral("meetings");
    case AudioCaptureIntent::meetingSystemAudio:
        return QStringLiteral("remote audio");
    case AudioCaptureIntent::advanced:
        break;
    }
    return QStringLiteral("advanced routing");
}

// Finds how many columns of minimum width fit. n columns need n minimums plus n - 1 gaps, and
// adding one gap to the width makes this a plain division. With a minimum of 300 and a gap of 12,
// a width of 924 gives 936 / 312 = 3, while 923 gives 2.
int AudioSourcesWorkspaceView::detectedInputColumns(double contentWidth) {
    const double spacing = VLSpacing::medium;
    const int fitting = static_cast<int>(
        std::floor((contentWidth + spacing) / (detectedInputMinimumWidth + spacing)));
    // A page narrower than one minimum would give 0, which rebuildDeviceCards would then divide
    // by.
    return std::max(1, fitting);
}

void AudioSourcesWorkspaceView::setFeedbackMessage(const QString& message) {
    feedbackMessage_ = message;
    feedbackLabel_->setText(message);
    feedbackLabel_->show();
}

// Presentation

void AudioSourcesWorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Only a show made by the application rereads the devices, which picks up changes
    // from the time the page was hidden.
    if (!event->spontaneous()) {
        refreshDevices();
    }
}

void AudioSourcesWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void AudioSourcesWorkspaceView::applyWidth(double availableWidth) {
    // Setup gives its page the width of its form; the workspace takes its
    // content width from the room it has.
    contentWidth_ = placement_ == Placement::setupPage
                        ? availableWidth
                        : WorkspaceLayoutMetrics::contentWidth(availableWidth);
    if (placement_ == Placement::workspace) {
        // Only the workspace needs this, as its content sits left-aligned in a wider page. On a
        // Setup page the layout already stretches the content to the full width.
        content_->setFixedWidth(static_cast<int>(contentWidth_));
    }
    presetGrid_->setDirection(contentWidth_ < presetGridBreakpoint ? QBoxLayout::TopToBottom
                                                                   : QBoxLayout::LeftToRight);
    // Resizing sends a stream of events, so the cards are recreated only when the column count
    // really changes. The new count is stored first because the rebuild reads it.
    if (const int columns = detectedInputColumns(contentWidth_); columns != detectedInputColumns_) {
        detectedInputColumns_ = columns;
        rebuildDeviceCards();
    }
}

// Throws away the cards and creates new ones from devices_, the saved configurations and the
// column count. Callers must update those before calling, since nothing is carried over from the
// old cards.
void AudioSourcesWorkspaceView::rebuildDeviceCards() {
    for (AudioSourceDeviceCard* card : std::as_const(deviceCards_)) {
        // A card's own button may be what asked for this: let it finish first.
        deviceGridLayout_->removeWidget(card);
        // Hidden and detached at once, so the old card does not linger in the grid beside its
        // replacement until the event loop deletes it.
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    deviceCards_.clear();
    const auto selects = [](const AudioSourceConfiguration& configuration,
                            const AudioInputSourceDevice& device) {
        // A configuration without a source, or whose source has no device id, marks no card. The
        // system default input therefore leaves each card unselected.
        return configuration.source && configuration.source->coreAudioDeviceID &&
               *configuration.source->coreAudioDeviceID == device.id;
    };
    const bool meetings = supportsSystemAudio();
    for (qsizetype i = 0; i < devices_.size(); ++i) {
        const AudioInputSourceDevice& device = devices_[i];
        auto* card = new AudioSourceDeviceCard(
            {
                device,
                selects(dictation_, device),
                selects(meetingMicrophone_, device),
                meetings,
                [this, device] { apply(device, AudioCaptureIntent::dictation); },
                [this, device] { apply(device, AudioCaptureIntent::meetingMicrophone); },
            },
            *environment_.clock, deviceGrid_);
        // Fills the grid row by row: with 2 columns, the device at index 3 goes to row 1, column
        // 1, and index 4 starts row 2. The divisor must be at least 1.
        const int row = static_cast<int>(i) / detectedInputColumns_;
        const int column = static_cast<int>(i) % detectedInputColumns_;
        deviceGridLayout_->addWidget(card, row, column, Qt::AlignTop);
        deviceCards_.append(card);
    }
    // A grid layout keeps its column count after cards are removed, so columns left from a wider
    // layout must be reset. Going from 3 columns to 2, column 2 gets stretch 0 and width 0 and
    // stops taking room. Taking the larger count also covers fewer devices than columns: a single
    // card in a 3-column grid keeps to its share of the width.
    for (int column = 0; column < std::max(deviceGridLayout_->columnCount(), detectedInputColumns_);
         ++column) {
        deviceGridLayout_->setColumnStretch(column, column < detectedInputColumns_ ? 1 : 0);
        deviceGridLayout_->setColumnMinimumWidth(
            column, column < detectedInputColumns_ ? detectedInputMinimumWidth : 0);
    }
    emptyDevicesCard_->setVisible(devices_.isEmpty());
    deviceGrid_->setVisible(!devices_.isEmpty());
}

// Gives each preset card the session's result only if it matches that card's configuration, and
// clears the card otherwise. This also runs after a save, since an edit can end a match without
// any signal from the session.
void AudioSourcesWorkspaceView::refreshTestStates() {
    const auto& snapshot = diagnosticsSession_->snapshot();
    const bool running = diagnosticsSession_->isRunning();
    const auto update = [&](AudioSourcePresetCard* card,
                            const AudioSourceConfiguration& configuration) {
        if (card == nullptr) {
            return;
        }
        const bool matches = snapshotMatches(snapshot, configuration);
        // The running flag is tied to the match as well, so a dictation test does not make the
        // meeting card look busy.
        card->setTestState(matches ? snapshot : std::nullopt, running && matches);
    };
    update(dictationCard_, dictation_);
    update(meetingCard_, meetingMicrophone_);
}

void AudioSourcesWorkspaceView::refreshRemoteStatus() {
    // The permission handler calls this on every channel, but the label exists only where
    // buildMeetings ran.
    if (remoteStatus_ == nullptr) {
        return;
    }
    remoteStatus_->setText(
        environment_.permissions->screenRecordingStatus() == PermissionStatus::granted
            ? QStringLiteral(
                  "The sound server can keep meeting audio separate from your microphone.")
            : QStringLiteral("Live meeting audio needs a monitor source on the sound server, and "
                             "none is available yet."));
}

} // namespace velmora
