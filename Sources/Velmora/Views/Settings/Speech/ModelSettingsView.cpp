/*
 * Turns the model manager's state into a settings page, and the user's presses into calls on that
 * manager. The constructor builds the sections once, fills them, and connects the manager's
 * signals to three refresh methods: one for the error banner, one for the choice of profile and
 * model, one for download progress. A press does not update the widgets directly; they follow the
 * signals the manager sends. The picker state is computed afresh whenever it is needed, so the
 * page keeps no second copy of the choice.
 */
#include "ModelSettingsView.h"

#include "ProfileCardGrid.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "VelmoraCore/Engines/Batch/FastLocalCoreMLRuntimeSupport.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

constexpr double bannerFillOpacity = 0.05;
constexpr int selectedDotSize = 6;

// An engine's name above its summary, and a badge at the trailing edge.
QWidget* engineRow(const LocalSpeechEngineOption& option, const QString& badge,
                   ContinuousClock& clock) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    auto* name = new VLLabel(option.name, VLFont::font(VLTypeSize::headline),
                             VLColor::textPrimary(), content);
    name->setObjectName(QStringLiteral("engineName"));
    auto* summary = new VLLabel(option.summary, VLFont::font(VLTypeSize::caption),
                                VLColor::textSecondary(), content);
    summary->setObjectName(QStringLiteral("engineSummary"));
    summary->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(summary);
    line->addLayout(texts, 1);
    auto* tag = new TagBadge(badge, VLColor::primary(), content);
    tag->setObjectName(QStringLiteral("engineBadge"));
    line->addWidget(tag, 0, Qt::AlignVCenter);
    auto* row = new SRow(content, nullptr, clock);
    row->setObjectName(QStringLiteral("engineRow_") + toRawValue(option.id));
    return row;
}

} // namespace

// The sections must exist before the refresh methods dereference their widgets. The first refresh
// is called directly because the manager need not signal what it already holds. The manager is
// kept by reference and has to outlive the view. The recommended profile is worked out once, from
// environment.machine if the caller gives one and otherwise from the current machine.
ModelSettingsView::ModelSettingsView(WhisperModelManager& modelManager, Environment environment,
                                     QWidget* parent)
    : QWidget(parent)
    , manager_(modelManager)
    , recommended_(LocalModelProfile::recommendedProfile(
          environment.machine.value_or(SystemCapabilityProfile::current())))
    , showsFastLocal_(
          FastLocalCoreMLRuntimeSupport::shouldShowExperimentalEngine(environment.process))
    , clock_(requiredService(environment.clock, "clock")) {
    setObjectName(QStringLiteral("modelSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(buildBanner());
    column->addWidget(buildLocalEngine());
    column->addWidget(buildVoiceQuality());
    column->addWidget(buildProfileGrid());
    column->addWidget(buildLibrary());

    refreshBanner();
    refreshChoice();
    refreshProgress();
    connect(&manager_, &WhisperModelManager::downloadErrorChanged, this,
            &ModelSettingsView::refreshBanner);
    // Downloaded, active and damaged models each bear on which profile is selected or can be used,
    // so these three signals share the one full refresh.
    connect(&manager_, &WhisperModelManager::downloadedModelsChanged, this,
            &ModelSettingsView::refreshChoice);
    connect(&manager_, &WhisperModelManager::activeModelIdChanged, this,
            &ModelSettingsView::refreshChoice);
    connect(&manager_, &WhisperModelManager::damagedModelIdsChanged, this,
            &ModelSettingsView::refreshChoice);
    connect(&manager_, &WhisperModelManager::downloadProgressChanged, this,
            &ModelSettingsView::refreshProgress);
    // activated is sent only for the user's own choice. currentIndexChanged would also fire when
    // refreshChoice() clears and refills the picker, and a mere refresh would then select a model.
    connect(picker_, &QComboBox::activated, this, &ModelSettingsView::chooseProfile);
    connect(downloadRecommended_, &QPushButton::clicked, this,
            [this] { manager_.downloadModel(recommended_.preferredModel()); });
}

ModelSettingsView::~ModelSettingsView() = default;

// The list leaves out damaged models, but the active id is passed as it stands, so it can name a
// model that is not in the list.
LocalModelPickerState ModelSettingsView::pickerState() const {
    return {manager_.activeModelId(), usableModels(), showsFastLocal_};
}

void ModelSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Files can come or go while the page is hidden, so each showing asks the manager to look at
    // the folder again; whatever it then reports comes back through the signals connected in the
    // constructor.
    manager_.refreshFromFolder();
}

// Keeps the manager's order. With A, B and C downloaded and B damaged, the result is A and C.
QList<WhisperModel> ModelSettingsView::usableModels() const {
    QList<WhisperModel> usable;
    for (const WhisperModel& model : manager_.downloadedModels()) {
        if (!manager_.isDamaged(model)) {
            usable.append(model);
        }
    }
    return usable;
}

QString ModelSettingsView::localEngineSummary(const LocalModelPickerState& state) {
    return state.hasUnavailableLocalEngineOptions()
               ? QStringLiteral("Fast local engine — coming in future update.")
               : QStringLiteral("Only local engines proven in this build are shown here.");
}

// Profile and model are separate optionals, and the sentence names both, so the general hint
// stands in when either is missing.
QString ModelSettingsView::activeModelSummary(const LocalModelPickerState& state) {
    if (state.selectedProfile && state.selectedModel) {
        return state.selectedProfile->name + QStringLiteral(" is currently backed by ") +
               state.selectedModel->displayName + QStringLiteral(".");
    }
    return QStringLiteral("Pick the voice quality that matches your speed and accuracy needs.");
}

QString ModelSettingsView::libraryFooter() {
    return QStringLiteral(
        "Raw whisper.cpp models behind the curated profiles. The Parakeet "
        "(TorchScript) engine is set up separately under Settings → Speech Engine.");
}

// The text and the visibility are left to refreshBanner(), which has to run before the page is
// first shown.
QWidget* ModelSettingsView::buildBanner() {
    banner_ = new VLTintedPanel(VLColor::withOpacity(VLColor::warning(), bannerFillOpacity),
                                VLRadius::panel, this);
    banner_->setObjectName(QStringLiteral("downloadErrorBanner"));
    auto* layout = new QHBoxLayout(banner_);
    layout->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    bannerLabel_ = new VLSymbolLabel(VLFont::font(VLTypeSize::headline), banner_);
    bannerLabel_->setObjectName(QStringLiteral("downloadErrorLabel"));
    bannerLabel_->setWordWrap(true);
    layout->addWidget(bannerLabel_, 1);
    return banner_;
}

// Built from the picker state at construction. No refresh method touches this section afterwards,
// so content that should follow the manager would need a refresh of its own.
QWidget* ModelSettingsView::buildLocalEngine() {
    const LocalModelPickerState state = pickerState();
    localEngine_ =
        new SSection(clock_, QStringLiteral("Local Engine"), localEngineSummary(state), this);
    localEngine_->setObjectName(QStringLiteral("localEngineSection"));
    localEngine_->addWidget(
        engineRow(state.selectedLocalEngine, QStringLiteral("Current"), clock_));
    const QList<LocalSpeechEngineOption> unavailable = state.unavailableLocalEngineOptions();
    if (!unavailable.isEmpty()) {
        localEngine_->addWidget(new SDivider);
        for (const LocalSpeechEngineOption& option : unavailable) {
            localEngine_->addWidget(
                engineRow(option, option.availabilityBadgeLabel().value_or(QString()), clock_));
        }
    }
    return localEngine_;
}

// The profile name, the picker entries and the footer text are left to refreshChoice(). The picker
// and the download button share the trailing place: one of the two is shown, depending on whether
// there is a profile to pick.
QWidget* ModelSettingsView::buildVoiceQuality() {
    voiceQuality_ = new SSection(clock_, QStringLiteral("Current Voice Quality"), QString(), this);
    voiceQuality_->setObjectName(QStringLiteral("voiceQualitySection"));
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    // A radius of half the side turns the square panel into a disc: 6 pixels wide, radius 3.0.
    // Dividing by 2.0 keeps the half if the size becomes odd.
    selectedDot_ = new VLTintedPanel(VLColor::primary(), selectedDotSize / 2.0, content);
    selectedDot_->setObjectName(QStringLiteral("selectedProfileDot"));
    selectedDot_->setFixedSize(selectedDotSize, selectedDotSize);
    selectedProfile_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), content);
    selectedProfile_->setObjectName(QStringLiteral("selectedProfileName"));
    picker_ = new QComboBox(content);
    picker_->setObjectName(QStringLiteral("profilePicker"));
    picker_->setFixedWidth(profilePickerWidth);
    downloadRecommended_ = new QPushButton(recommended_.downloadTitle(), content);
    downloadRecommended_->setObjectName(QStringLiteral("downloadRecommendedButton"));
    downloadRecommended_->setFont(VLFont::font(VLTypeSize::caption));
    downloadRecommended_->setAutoDefault(false);
    downloadRecommended_->setToolTip(QStringLiteral("Download the recommended local profile"));
    VLStyleSheet::applyProminentButton(*downloadRecommended_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*downloadRecommended_);
    line->addWidget(selectedDot_, 0, Qt::AlignVCenter);
    line->addWidget(selectedProfile_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(picker_, 0, Qt::AlignVCenter);
    line->addWidget(downloadRecommended_, 0, Qt::AlignVCenter);
    voiceQuality_->addWidget(new SRow(content, nullptr, clock_));
    return voiceQuality_;
}

// Download and cancel are bound to the profile's preferred model, whereas use goes through
// useProfile(), which looks up the best usable model at the press. A card can therefore offer one
// model for download and use another that is already there.
QWidget* ModelSettingsView::buildProfileGrid() {
    grid_ = new ProfileCardGrid(this);
    const LocalModelPickerState state = pickerState();
    for (const LocalModelProfile& profile : LocalModelProfile::all()) {
        const WhisperModel model = profile.preferredModel();
        // The lambdas run long after the loop has ended, so they capture the model and the profile
        // by value.
        LocalModelProfileCard::Actions actions{
            .onDownload = [this, model] { manager_.downloadModel(model); },
            .onSelect = [this, profile] { useProfile(profile); },
            .onCancelDownload = [this, model] { manager_.cancelDownload(model); },
        };
        auto* card = new LocalModelProfileCard(profile, model, cardState(profile, state),
                                               std::move(actions), clock_);
        grid_->addCard(card);
        cards_.append(card);
    }
    return grid_;
}

// Adds a row in the wide form for each catalogue model, downloaded or not. A QCoro task starts
// when it is called and goes on after its Task object is destroyed, so the local in onDelete does
// not tie the deletion to the end of the lambda.
QWidget* ModelSettingsView::buildLibrary() {
    auto* library =
        new SSection(clock_, QStringLiteral("Advanced Whisper Library"), libraryFooter(), this);
    library->setObjectName(QStringLiteral("whisperLibrarySection"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::hairline);
    for (const WhisperModel& model : WhisperModelCatalog::allModels()) {
        ModelRow::Actions actions{
            .onDownload = [this, model] { manager_.downloadModel(model); },
            .onDelete =
                [this, model] {
                    // Runs on in the manager; the desktop offers no haptic
                    // to play once it ends.
                    const QCoro::Task<> deleting = manager_.deleteModel(model);
                },
            .onSelect = [this, model] { manager_.selectModel(model); },
            .onCancel = [this, model] { manager_.cancelDownload(model); },
        };
        auto* row = new ModelRow(model, rowState(model), false, std::move(actions), clock_, list);
        column->addWidget(row);
        rows_.append(row);
    }
    library->addWidget(list);
    return library;
}

LocalModelProfileCard::State
ModelSettingsView::cardState(const LocalModelProfile& profile,
                             const LocalModelPickerState& picker) const {
    // Starts from all downloaded models, damaged ones included, and is kept only if the best of
    // them is damaged. If A is the profile's best but damaged and B comes next, the card gets
    // resolvedModel B and damagedModel A. With A alone, resolvedModel is empty; with A undamaged,
    // damagedModel is empty.
    std::optional<WhisperModel> wouldUse = profile.bestDownloadedModel(manager_.downloadedModels());
    if (wouldUse && !manager_.isDamaged(*wouldUse)) {
        wouldUse.reset();
    }
    return {
        .resolvedModel = profile.bestDownloadedModel(usableModels()),
        .isSelected = picker.selectedProfile && picker.selectedProfile->id == profile.id,
        .isRecommended = profile.id == recommended_.id,
        .isDownloading = manager_.downloadProgress().contains(profile.preferredModel().id),
        .damagedModel = std::move(wouldUse),
    };
}

ModelRow::State ModelSettingsView::rowState(const WhisperModel& model) const {
    // The iterator is compared with cend() from a further call, which needs downloadProgress() to
    // return the same unchanged map both times. A missing entry means no download, unlike an entry
    // of 0.0, which still shows the bar.
    const auto progress = manager_.downloadProgress().constFind(model.id);
    return {
        .isDownloaded = manager_.isDownloaded(model),
        .isActive = manager_.activeModelId() == model.id,
        .downloadProgress = progress == manager_.downloadProgress().cend()
                                ? std::nullopt
                                : std::optional<double>(*progress),
        .isRecommended = model.id == recommended_.preferredModel().id,
        .isDamaged = manager_.isDamaged(model),
    };
}

void ModelSettingsView::refreshBanner() {
    const std::optional<QString>& error = manager_.downloadError();
    banner_->setVisible(error.has_value());
    // When the error clears, the old text stays in the hidden label until the next error replaces
    // it.
    if (error) {
        bannerLabel_->setContent(QStringLiteral("exclamationmark.triangle.fill"), *error,
                                 VLColor::warning());
    }
}

// The heading, the picker and the cards are all drawn from this one state, so they cannot disagree
// within a refresh.
void ModelSettingsView::refreshChoice() {
    const LocalModelPickerState state = pickerState();
    const bool hasProfile = state.selectedProfile.has_value();
    selectedDot_->setVisible(hasProfile);
    selectedProfile_->setText(hasProfile ? state.selectedProfile->name
                                         : QStringLiteral("No profile selected"));
    selectedProfile_->setColor(hasProfile ? VLColor::textPrimary() : VLColor::textSecondary());

    const bool offersProfiles = !state.availableProfiles.isEmpty();
    picker_->setVisible(offersProfiles);
    downloadRecommended_->setVisible(!offersProfiles);
    // Rebuilding the entries drops the current index, so it is set again once findData() has
    // entries to search. findData() gives -1 if the selected profile is not listed, and the
    // placeholder then shows its name.
    picker_->clear();
    for (const LocalModelProfile& profile : state.availableProfiles) {
        picker_->addItem(profile.name, toRawValue(profile.id));
    }
    // Without a selected profile the recommended one stands for the
    // choice; it need not be among the entries, so it shows as the
    // placeholder and no entry is chosen.
    const LocalModelProfile shown = state.selectedProfile.value_or(recommended_);
    picker_->setPlaceholderText(shown.name);
    picker_->setCurrentIndex(
        state.selectedProfile ? picker_->findData(toRawValue(state.selectedProfile->id)) : -1);
    voiceQuality_->footerLabel()->setText(activeModelSummary(state));

    for (LocalModelProfileCard* card : std::as_const(cards_)) {
        card->setState(cardState(card->profile(), state));
    }
    for (ModelRow* row : std::as_const(rows_)) {
        row->setState(rowState(row->model()));
    }
}

// Leaves the picker alone, so a progress tick cannot empty it while the user has it open. Each
// widget's state is copied and only the download part replaced, so 0.40 to 0.41 reaches a row as a
// change of one field. Whether the file is downloaded is not reread here; that comes through
// refreshChoice().
void ModelSettingsView::refreshProgress() {
    const QMap<QString, double>& progress = manager_.downloadProgress();
    for (LocalModelProfileCard* card : std::as_const(cards_)) {
        LocalModelProfileCard::State state = card->state();
        state.isDownloading = progress.contains(card->profile().preferredModel().id);
        card->setState(state);
    }
    for (ModelRow* row : std::as_const(rows_)) {
        ModelRow::State state = row->state();
        const auto fraction = progress.constFind(row->model().id);
        state.downloadProgress =
            fraction == progress.cend() ? std::nullopt : std::optional<double>(*fraction);
        row->setState(state);
    }
}

// The entry's data is the raw profile id stored by refreshChoice(); data that does not parse as an
// id is ignored. The model is looked up in a state computed at the press, not the one the picker
// was filled from.
void ModelSettingsView::chooseProfile(int index) {
    const std::optional<LocalModelProfile::ID> id =
        localModelProfileIDFromRawValue(picker_->itemData(index).toString());
    if (!id) {
        return;
    }
    if (const std::optional<WhisperModel> model = pickerState().model(*id)) {
        manager_.selectModel(*model);
    }
}

// Resolves the model at the press and not from the card's stored state, so one marked damaged
// since then is passed over. With no usable model nothing is selected.
void ModelSettingsView::useProfile(const LocalModelProfile& profile) {
    if (const std::optional<WhisperModel> model = profile.bestDownloadedModel(usableModels())) {
        // The desktop offers no haptic to follow the choice.
        manager_.selectModel(*model);
    }
}

} // namespace velmora
