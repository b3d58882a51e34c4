/*
 * Builds the engine step's widgets once and then keeps them current through a single function,
 * render. Clicks do not touch the widgets: they change the flow's state, start a download or call
 * a hook of the context, and the signals of the state, the model manager and the account manager
 * lead back to render. OnboardingEngineRules decides which parts are visible, from inputs
 * collected afresh on each pass. The error row alone needs memory between passes, because a retry
 * is shown as running for a minimum time and a failure keeps the time it was first seen.
 */
#include "OnboardingEngineStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepStage.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingDownloadErrorRow.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingEngineRules.h"
#include "Velmora/Views/Onboarding/Engine/OnboardingModelCard.h"
#include "Velmora/Views/Onboarding/ModelOptionCard.h"
#include "Velmora/Views/Onboarding/OnboardingFlowRules.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// How long a retry says it is trying even when its outcome comes at once.
constexpr ContinuousClock::Duration minimumTryingTime = 600ms;

const QString cloudNoteText =
    QStringLiteral("Cloud dictation is optional. You can set it up later in Setup once provider "
                   "access and consent are in place.");
const QString hostedCaptionText =
    QStringLiteral("Dantrel Cloud is the most accurate choice for finished recordings and "
                   "imports.");

// The label belongs to the parent, but the caller still has to add it to a layout.
VLLabel* centredLine(const QString& text, int size, const QColor& color, const char* name,
                     QWidget* parent) {
    auto* label = new VLLabel(text, VLFont::font(size), color, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The context is kept by reference and read on each render, so it must outlive the step. Its
// account manager and API key manager are dereferenced without a check and must be set.
OnboardingEngineStep::OnboardingEngineStep(const OnboardingStepContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , state_(context.state)
    , modelManager_(context.modelManager)
    , accounts_(*context.environment.accountManager) {
    setObjectName(QStringLiteral("onboardingEngineStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xLarge);
    header_ = new OnboardingStepHeader(
        context, SonarMarkState::thinking(),
        QStringLiteral("Choose how ") + AppBranding::displayName + QStringLiteral(" should start"),
        OnboardingEngineRules::headerBody(OnboardingFlowRules::platformRecognizerAvailable()),
        false, this);
    column->addWidget(header_);

    cloudNote_ = centredLine(cloudNoteText, VLTypeSize::body, VLColor::textSecondary(),
                             "onboardingCloudNote", this);
    column->addWidget(cloudNote_);

    // This creates routeCards_, so it has to run before the widget is added to the column. The
    // same goes for buildHostedDetails and hostedDetails_ below.
    buildRouteCards(this);
    column->addWidget(routeCards_);

    ownKeysLink_ = new OnboardingFooterButton(QStringLiteral("Use your own API keys (advanced)"),
                                              {.font = VLFont::font(VLTypeSize::caption),
                                               .text = VLColor::textTertiary(),
                                               .fill = std::nullopt,
                                               .verticalPadding = 0},
                                              this, context_.clock());
    ownKeysLink_->setObjectName(QStringLiteral("onboardingOwnKeysLink"));
    ownKeysLink_->setToolTip(QStringLiteral(
        "Use a bring-your-own-key cloud provider configured in Setup instead of a local model"));
    // Only the state is changed here. The link's colour follows when the state's changed signal
    // runs render.
    connect(ownKeysLink_, &QPushButton::clicked, this,
            [this] { state_.setSelectedBackendPreference(OnboardingBackendPreference::cloud); });
    column->addWidget(ownKeysLink_, 0, Qt::AlignHCenter);

    buildHostedDetails(this);
    column->addWidget(hostedDetails_);

    modelCard_ = new OnboardingModelCard(this, context_.clock());
    connect(modelCard_, &OnboardingModelCard::modelChosen, this,
            [this](const QString& id) { state_.setSelectedLocalModelID(id); });
    connect(modelCard_, &OnboardingModelCard::downloadRequested, this,
            &OnboardingEngineStep::downloadSelectedModel);
    column->addWidget(modelCard_);

    // The retry uses the same slot as the model card's download button, so both fetch the model
    // that is selected at the time of the click.
    errorRow_ = new OnboardingDownloadErrorRow(this, context_.clock());
    connect(errorRow_, &OnboardingDownloadErrorRow::retryRequested, this,
            &OnboardingEngineStep::downloadSelectedModel);
    connect(errorRow_, &OnboardingDownloadErrorRow::skipRequested, this, [this] {
        // The hook is optional. When it is empty, the click does nothing.
        if (context_.skipEngineSetup) {
            context_.skipEngineSetup();
        }
    });
    column->addWidget(errorRow_);

    // This text is set once. Later renders only show or hide the note.
    setupNote_ = new VLLabel(
        OnboardingEngineRules::setupNote(OnboardingFlowRules::platformRecognizerAvailable()),
        VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    setupNote_->setObjectName(QStringLiteral("onboardingSetupNote"));
    setupNote_->setWordWrap(true);
    column->addWidget(setupNote_);
    column->addStretch(1);

    // Render dereferences the parts built above, so it comes after the last of them is made. The
    // first pass also fills in what was left open at construction, such as the automatic card's
    // subtitle and the selections.
    render();
    connect(&state_, &OnboardingFlowState::changed, this, &OnboardingEngineStep::render);
    connect(&modelManager_, &WhisperModelManager::downloadedModelsChanged, this,
            &OnboardingEngineStep::render);
    // Render runs on each progress signal during a download, so whatever it does must stand being
    // repeated many times.
    connect(&modelManager_, &WhisperModelManager::downloadProgressChanged, this,
            &OnboardingEngineStep::render);
    connect(&modelManager_, &WhisperModelManager::downloadErrorChanged, this,
            &OnboardingEngineStep::render);
    connect(&modelManager_, &WhisperModelManager::damagedModelIdsChanged, this,
            &OnboardingEngineStep::render);
    connect(&accounts_, &AccountManager::sessionChanged, this, &OnboardingEngineStep::render);
}

// Both cards get the same stretch, so they share the row. When render hides the hosted card, the
// layout gives it no room.
void OnboardingEngineStep::buildRouteCards(QWidget* parent) {
    routeCards_ = new QWidget(parent);
    routeCards_->setObjectName(QStringLiteral("onboardingRouteCards"));
    auto* row = new QHBoxLayout(routeCards_);
    // The cards take the step's whole width: the automatic card's label
    // needs it.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);
    automaticCard_ = new ModelOptionCard(
        QStringLiteral("waveform.path.ecg"),
        OnboardingEngineRules::automaticCardLabel(
            OnboardingFlowRules::platformRecognizerAvailable()),
        QString(), false, true,
        [this] { state_.setSelectedBackendPreference(OnboardingBackendPreference::automatic); },
        routeCards_, context_.clock());
    automaticCard_->setObjectName(QStringLiteral("onboardingAutomaticCard"));
    row->addWidget(automaticCard_, 1, Qt::AlignVCenter);
    // Unlike the automatic card, this one does not set the preference itself but leaves the click
    // to the context's hook. The card looks selected only once the state's preference is
    // hostedCloud.
    hostedCard_ = new ModelOptionCard(
        QStringLiteral("cloud.fill"), QStringLiteral("Dantrel Cloud"),
        QStringLiteral("Hosted, highest accuracy"), false, true,
        [this] {
            if (context_.selectHostedCloudOption) {
                context_.selectHostedCloudOption();
            }
        },
        routeCards_, context_.clock());
    hostedCard_->setObjectName(QStringLiteral("onboardingHostedCard"));
    row->addWidget(hostedCard_, 1, Qt::AlignVCenter);
}

void OnboardingEngineStep::buildHostedDetails(QWidget* parent) {
    hostedDetails_ = new QWidget(parent);
    hostedDetails_->setObjectName(QStringLiteral("onboardingHostedDetails"));
    auto* column = new QVBoxLayout(hostedDetails_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);
    column->addWidget(centredLine(hostedCaptionText, VLTypeSize::caption, VLColor::textSecondary(),
                                  "onboardingHostedCaption", hostedDetails_));
    // The content is fixed here, and render only switches the visibility with the sign-in.
    signedIn_ =
        new VLSymbolLabel(VLFont::font(VLTypeSize::caption, QFont::DemiBold), hostedDetails_);
    signedIn_->setObjectName(QStringLiteral("onboardingHostedSignedIn"));
    signedIn_->setContent(QStringLiteral("checkmark.seal.fill"), QStringLiteral("Signed in"),
                          VLColor::success());
    column->addWidget(signedIn_, 0, Qt::AlignHCenter);
}

void OnboardingEngineStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Render is not called from here. The page changes when one of the connected signals fires.
    modelManager_.refreshFromFolder();
}

void OnboardingEngineStep::downloadSelectedModel() {
    // An ID that is not in the catalog falls back to the starter model, the same one render puts
    // on the model card, so the download matches what is displayed.
    modelManager_.downloadModel(
        OnboardingFlowRules::selectedLocalModel(state_.selectedLocalModelID()));
}

// Walks up the parents to the nearest OnboardingStepStage and asks it to scroll. Without such an
// ancestor nothing happens. The timer is bound to this step, so the call is dropped if the step is
// destroyed first.
void OnboardingEngineStep::revealErrorRow() {
    // Once laid out: the row may sit below the fold of the step area.
    QTimer::singleShot(0, this, [this] {
        for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
             ancestor = ancestor->parentWidget()) {
            if (auto* stage = qobject_cast<OnboardingStepStage*>(ancestor)) {
                stage->bringIntoView(*errorRow_, VLSpacing::large);
                return;
            }
        }
    });
}

// Reads the whole situation first, then updates the parts from top to bottom, and works out the
// error row near the end because it depends on the model's status. It may run at any time and in
// any number. The fields it writes, from errorRowShown_ to holdingTry_, carry the error row's
// history from one pass to the next.
void OnboardingEngineStep::render() {
    const AppPreferences& preferences = context_.appState.preferences();
    const OnboardingBackendPreference selection = state_.selectedBackendPreference();
    // A model that would not load is no engine: the route is not ready and
    // the card offers its download again.
    const bool hasDownloadedModel = !context_.usableLocalModels().isEmpty();
    const DictationEngineReadiness readiness = context_.chosenEngineReadiness();
    const std::optional<QString>& downloadError = modelManager_.downloadError();
    // The visibility rules are answered in one call, from values taken in the same pass. The flags
    // are applied as they come, except errorRow, which a running retry overrides below.
    const OnboardingEngineRules::Sections shown = OnboardingEngineRules::sections({
        .selection = selection,
        .cloudChoiceAvailable = OnboardingFlowRules::cloudChoiceAvailable(
            preferences, *context_.environment.apiKeyManager),
        .hostedRouteOffered =
            OnboardingFlowRules::hostedRouteOffered(context_.environment.channel, preferences),
        .isSignedIn = accounts_.currentAccount().has_value(),
        .hasDownloadedModel = hasDownloadedModel,
        .hasDownloadError = downloadError.has_value(),
        .downloadFailed = modelManager_.downloadFailed(),
        .platformRecognizerAvailable = OnboardingFlowRules::platformRecognizerAvailable(),
    });

    cloudNote_->setVisible(shown.cloudNote);
    // A damaged model's headline takes the place of the usual subtitle, which would only tell
    // whether a usable model is there.
    automaticCard_->setSubtitle(
        readiness.state == DictationEngineReadiness::State::modelDamaged
            ? readiness.headline()
            : OnboardingEngineRules::automaticCardSubtitle(
                  hasDownloadedModel, OnboardingFlowRules::platformRecognizerAvailable()));
    automaticCard_->setSelected(selection == OnboardingBackendPreference::automatic);
    hostedCard_->setSelected(selection == OnboardingBackendPreference::hostedCloud);
    hostedCard_->setVisible(shown.hostedCard);
    ownKeysLink_->setVisible(shown.ownKeysLink);
    // The link has no selected look of its own, so its colour shows that the cloud preference is
    // chosen.
    ownKeysLink_->setTextColor(selection == OnboardingBackendPreference::cloud
                                   ? VLColor::primary()
                                   : VLColor::textTertiary());
    hostedDetails_->setVisible(shown.hostedDetails);
    signedIn_->setVisible(shown.signedInLabel);

    const WhisperModel model =
        OnboardingFlowRules::selectedLocalModel(state_.selectedLocalModelID());
    using Status = OnboardingModelCard::Status;
    const QMap<QString, double>& progress = modelManager_.downloadProgress();
    // The order matters. A damaged model that is being fetched again must show as downloading, and
    // a damaged one can still be in the manager's list of downloaded models, so damage is tested
    // before isDownloaded.
    const Status status = progress.contains(model.id)         ? Status::downloading
                          : modelManager_.isDamaged(model)    ? Status::damaged
                          : modelManager_.isDownloaded(model) ? Status::downloaded
                                                              : Status::notDownloaded;
    // A model without a progress entry gets the fraction 0, as QMap::value returns a default for a
    // missing key.
    modelCard_->setContent({
        .model = model,
        .isStarter = model.id == WhisperModelCatalog::firstRunStarterModel().id,
        .upgradeHint =
            OnboardingEngineRules::upgradeHint(model, WhisperModelCatalog::preferredUpgradeModel()),
        .status = status,
        .fraction = progress.value(model.id),
    });
    modelCard_->setVisible(shown.modelCard);
    // A retry after a failed download keeps the row in place, saying it is
    // trying, until the outcome is known and for at least a moment (a
    // failure can come back at once); then the row again with the time of
    // that try.
    const bool failed = modelManager_.downloadFailed();
    const bool offline = modelManager_.downloadErrorNeedsNetwork();
    // Written only while a failure stands, so the retry's message still knows the reason after the
    // failure has been cleared.
    if (failed) {
        lastFailureOffline_ = offline;
    }
    // An empty lastTry_ means that no download has failed yet, so a first download shows no trying
    // row. The retryRunning_ test lets only the first render of a retry start the hold; without it
    // each progress signal would start the time again.
    if (status == Status::downloading && !lastTry_.isEmpty() && !retryRunning_) {
        retryRunning_ = true;
        holdingTry_ = true;
        tryHold_ = DelayedMainActorTask::schedule(context_.clock(), minimumTryingTime, [this] {
            holdingTry_ = false;
            // No signal may come when the hold runs out, so the timer renders by itself to put the
            // outcome in place.
            render();
        });
    }
    // The end of the progress alone does not end the try. Progress, errors and downloaded models
    // are reported by separate signals, so a pass that sees no progress and no outcome yet leaves
    // the retry running.
    const bool tryEnded = retryRunning_ && status != Status::downloading &&
                          (downloadError.has_value() || status == Status::downloaded);
    if (tryEnded) {
        retryRunning_ = false;
    }
    // The time is taken at the first failure and at the end of each failed retry, not on other
    // passes. A failure stamped 14:03:12 keeps that time when a sign-in causes another render, and
    // a retry that fails at 14:03:40 replaces it.
    if (failed && (tryEnded || lastTry_.isEmpty())) {
        lastTry_ = context_.timeOfDay().toString(QStringLiteral("HH:mm:ss"));
    }
    // If a retry fails after 100 ms, retryRunning_ is already false but holdingTry_ keeps the
    // trying text for about 500 ms more. A finished download does not wait for the hold.
    const bool trying = retryRunning_ || (holdingTry_ && status != Status::downloaded);
    if (trying) {
        errorRow_->setMessage(lastFailureOffline_
                                  ? QStringLiteral("Trying to reach the model hub again…")
                                  : QStringLiteral("Trying the download again…"));
    } else {
        // The offline wording takes precedence over the manager's own error text. With no error
        // the message is empty.
        errorRow_->setMessage(offline ? OnboardingEngineRules::offlineDownloadMessage()
                                      : downloadError.value_or(QString()));
    }
    // The outcome's words are longer than the try's: the row is brought
    // into view again.
    const bool tryFinished = errorRow_->isTrying() && !trying;
    // The line above reads the row's previous trying state, so this call must not move before it.
    errorRow_->setTrying(trying);
    // During a retry the row keeps the time of the failure before it.
    errorRow_->setLastTry(failed || trying ? lastTry_ : QString());
    errorRow_->setSkipOffered(shown.skipOffered);
    // The try keeps the row visible even when the rules no longer ask for it because the error has
    // been cleared.
    const bool rowShown = shown.errorRow || trying;
    // Compared with the remembered value and not with isVisible, which is also false while a
    // parent is hidden. The comparison has to come before the field is overwritten.
    const bool errorAppears = rowShown && !errorRowShown_;
    errorRowShown_ = rowShown;
    errorRow_->setVisible(rowShown);
    // Scrolls only on these two changes. Doing so on each pass would pull the user back to the row
    // at every progress signal.
    if (errorAppears || (rowShown && tryFinished)) {
        revealErrorRow();
    }
    setupNote_->setVisible(shown.setupNote);
}

} // namespace velmora
