/*
 * Builds a row of an icon tile, a text column and a button, and keeps the microphone line in step
 * with the stored preferences. The constructor lays the row out, subscribes to preference changes
 * and then calls refreshMicrophone once, the same method that later changes run. The capture phase
 * arrives from outside through setPhase, which touches the button alone, so the microphone line
 * and the button are updated independently of each other.
 */
#include "MeetingLiveCaptureAudioSourcesRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/MeetingCardButton.h"
#include "VelmoraCore/Contracts/Audio/AudioCaptureIntent.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

// The preferences are moved into preferences_, so the body has to read and subscribe through the
// member; the parameter is already moved from by then. The microphone label starts empty and the
// button starts with the idle help.
MeetingLiveCaptureAudioSourcesRow::MeetingLiveCaptureAudioSourcesRow(AppPreferences preferences,
                                                                     QWidget* parent)
    : MeetingsPanel(VLSpacing::medium, VLRadius::tile, parent)
    , preferences_(std::move(preferences))
    , microphone_(
          new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textPrimary(), this))
    , openAudioDevices_(MeetingCardButton::make(QStringLiteral("Open Audio Devices"), idleHelp,
                                                MeetingCardButton::Look::bordered, this)) {
    setObjectName(QStringLiteral("liveCaptureAudioSourcesRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);

    auto* tile = new VLIconTile(QStringLiteral("waveform.badge.magnifyingglass"),
                                VLIconTile::Size::small, this);
    tile->setTint(VLColor::accent());
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xxSmall);
    auto* title = new VLLabel(QStringLiteral("Audio Devices"),
                              VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                              VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("audioDevicesTitle"));
    microphone_->setObjectName(QStringLiteral("meetingMicrophoneName"));
    microphone_->setWordWrap(true);
    auto* guidanceLabel =
        new VLLabel(guidance, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    guidanceLabel->setObjectName(QStringLiteral("audioDevicesGuidance"));
    guidanceLabel->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(microphone_);
    text->addWidget(guidanceLabel);
    row->addLayout(text, 1);

    openAudioDevices_->setObjectName(QStringLiteral("openAudioDevicesButton"));
    row->addWidget(openAudioDevices_, 0, Qt::AlignVCenter);
    // The navigation environment is looked up at the click rather than while the row is being
    // built, when it may not yet sit in its final widget tree.
    connect(openAudioDevices_, &QPushButton::clicked, this, [this] {
        NavigationEnvironment::of(*this).navigateToMainTab(MainWindowTab::audioSources);
    });

    // The store reports changes to any key, so the others are filtered out by name. This only
    // covers later changes, which is why refreshMicrophone is also called directly below.
    connect(&preferences_.defaults(), &UserDefaultsStore::valueChanged, this,
            [this](const QString& key) {
                if (key == AppPreferences::Keys::audioSourceConfigurations) {
                    refreshMicrophone();
                }
            });
    refreshMicrophone();
}

QString MeetingLiveCaptureAudioSourcesRow::microphoneText() const {
    return microphone_->text();
}

// Every phase other than idle disables the button, including the short ones while a capture starts
// or stops. The tooltip and the accessible description get the same text, so both give the same
// reason.
void MeetingLiveCaptureAudioSourcesRow::setPhase(MeetingLiveCapturePhase phase) {
    const bool idle = phase == MeetingLiveCapturePhase::idle;
    openAudioDevices_->setEnabled(idle);
    const QString& help = idle ? idleHelp : busyHelp;
    openAudioDevices_->setToolTip(help);
    openAudioDevices_->setAccessibleDescription(help);
}

// Reads the stored configuration afresh each time instead of caching it. A stored source named
// "USB Mic" gives "Microphone: USB Mic"; without a stored source the system default name takes its
// place.
void MeetingLiveCaptureAudioSourcesRow::refreshMicrophone() {
    const AudioSourceConfiguration configuration =
        preferences_.audioSourceConfiguration(AudioCaptureIntent::meetingMicrophone);
    const QString name = configuration.source.has_value()
                             ? configuration.source->displayName
                             : AudioSourceConfiguration::systemDefaultSourceName;
    microphone_->setText(QStringLiteral("Microphone: ") + name);
}

} // namespace velmora
