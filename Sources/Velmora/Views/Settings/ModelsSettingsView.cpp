/*
 * Stacks an introductory download section above the model library and shows the former only while
 * the model manager's state calls for a download. The state is read afresh at construction and
 * whenever the manager reports a change of its downloaded models or its active model. The button
 * only starts a download; what is shown changes later, through those same signals.
 */
#include "ModelsSettingsView.h"

#include "SRow.h"
#include "SSection.h"
#include "SettingsSectionName.h"
#include "SettingsSectionRegistry.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

ModelsSettingsView::ModelsSettingsView(const SettingsPageEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , manager_(environment.whisperModelManager())
    , machine_(environment.recommendationMachine()) {
    setObjectName(QStringLiteral("modelsSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    // Must run before the first refresh and the button's connection below, because it creates the
    // widgets that both of them use.
    buildGettingStarted(environment.viewServices().clock());
    column->addWidget(gettingStarted_);

    const SettingsSectionContext context{environment, SettingsWindowTab::voiceSetup, {}};
    std::unique_ptr<QWidget> library =
        environment.sectionRegistry().make(SettingsSectionName::modelSettings, context);
    // The layout gives the widget to this view, which deletes it as its parent. Releasing the
    // unique_ptr hands that ownership over; otherwise the widget would be destroyed at the end of
    // this constructor.
    column->addWidget(library.release());

    refresh();
    // Both signals are needed because needsDownload looks at the downloaded models and at the
    // active model's id.
    connect(&manager_, &WhisperModelManager::downloadedModelsChanged, this,
            &ModelsSettingsView::refresh);
    connect(&manager_, &WhisperModelManager::activeModelIdChanged, this,
            &ModelsSettingsView::refresh);
    connect(download_, &QPushButton::clicked, this,
            &ModelsSettingsView::downloadRecommendedProfile);
}

void ModelsSettingsView::buildGettingStarted(ContinuousClock& clock) {
    // The footer is worked out once, here; refresh does not update it.
    gettingStarted_ = new SSection(clock, gettingStartedTitle, gettingStartedFooter(), this);
    gettingStarted_->setObjectName(QStringLiteral("gettingStartedSection"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new VLLabel(QStringLiteral("Download your first voice quality profile"),
                                VLFont::font(VLTypeSize::callout, QFont::Medium),
                                VLColor::textPrimary(), content);
    heading->setObjectName(QStringLiteral("gettingStartedHeading"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    // This label and the button start without text. Refresh fills them in, as their wording
    // depends on the recommended profile.
    recommendation_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption),
                                  VLColor::textSecondary(), content);
    recommendation_->setObjectName(QStringLiteral("gettingStartedRecommendation"));
    recommendation_->setWordWrap(true);
    column->addWidget(recommendation_);
    download_ = new QPushButton(content);
    download_->setObjectName(QStringLiteral("gettingStartedDownloadButton"));
    VLStyleSheet::applyProminentButton(*download_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*download_);
    column->addWidget(download_, 0, Qt::AlignLeft);

    gettingStarted_->addWidget(new SRow(content, nullptr, clock));
}

// machine_ does not change after construction, so the text on the button and a later click start
// from the same description of the machine.
LocalModelProfile ModelsSettingsView::recommendedProfile() const {
    return LocalModelProfile::recommendedProfile(machine_);
}

// A profile named "A" whose preferred model is displayed as "B" gives "A is the best first profile
// for most workflows and downloads B."
QString ModelsSettingsView::recommendationLine(const LocalModelProfile& profile) {
    return profile.name +
           QStringLiteral(" is the best first profile for most workflows and downloads ") +
           profile.preferredModel().displayName + QStringLiteral(".");
}

bool ModelsSettingsView::needsDownload() const {
    // The picker state is a temporary built from the manager's current values, so there is no
    // stored answer that could go stale.
    return LocalModelPickerState(manager_.activeModelId(), manager_.downloadedModels(), false)
        .needsDownload();
}

QString ModelsSettingsView::gettingStartedFooter() {
    // With a platform recognizer a local model is presented as an improvement, without one as a
    // requirement for the first dictation.
    if (TranscriptionEngineFactory::platformSpeechAvailable()) {
        return QStringLiteral("The platform recognizer is ready now. Install a local Whisper "
                              "model when you "
                              "want higher-quality offline transcription.");
    }
    return AppBranding::displayName +
           QStringLiteral(" needs at least one voice quality profile before first dictation on "
                          "this computer.");
}

void ModelsSettingsView::refresh() {
    const bool needed = needsDownload();
    gettingStarted_->setVisible(needed);
    // While the section is hidden its old texts may stay as they are: they are written again in
    // the same call that shows it.
    if (!needed) {
        return;
    }
    const LocalModelProfile profile = recommendedProfile();
    recommendation_->setText(recommendationLine(profile));
    download_->setText(profile.downloadTitle());
}

void ModelsSettingsView::downloadRecommendedProfile() {
    manager_.downloadModel(recommendedProfile().preferredModel());
}

} // namespace velmora
