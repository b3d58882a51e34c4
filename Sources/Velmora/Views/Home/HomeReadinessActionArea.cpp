/*
 * Turns a readiness into an Offer, a plain value describing what the buttons should be, and
 * rebuilds them only when that value differs from the last one. refresh() drives this:
 * currentOffer() derives the value, rebuild() swaps the content widget through one of the build
 * methods, and then the failure line and the progress bar are updated in place. A press calls a
 * manager, the navigation or a supplied action and doesn't change the Offer itself; its effect
 * shows at a later refresh(). Download failures also arrive directly, through the model manager's
 * signal.
 */
#include "HomeReadinessActionArea.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <qcoro/qcorotask.h>

#include <cmath>

namespace velmora {

namespace {

using Kind = WorkspaceReadiness::State::Kind;

// QProgressBar counts in integers, so a fraction is scaled to thousandths.
constexpr int progressSteps = 1000;

// An empty action is allowed and gives a button that does nothing when pressed. The button is also
// the context of the connection, so the handler goes away with it. Handlers that capture the area
// rely on the button being one of its descendants.
QPushButton* button(const QString& name, const QString& text, bool prominent, QWidget* parent,
                    std::function<void()> action) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    VLStyleSheet::applyBorderedButton(*result, VLStyleSheet::ControlSize::regular,
                                      prominent ? VLStyleSheet::Tint::tinted
                                                : VLStyleSheet::Tint::plain);
    VLPointerStyle::apply(*result);
    QObject::connect(result, &QPushButton::clicked, result, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return result;
}

// Installs the layout on the owner, and a widget can hold only one. Call either this or column()
// once per widget; a second row inside the same content needs a widget of its own, as in
// buildPermissionButtons().
QHBoxLayout* row(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::small);
    return layout;
}

QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

bool isGranted(PermissionStatus status) {
    return status == PermissionStatus::granted;
}

// An empty result means no line at all: rebuild() hides the label then, so it takes no space in
// the column.
QString explanationText(Kind state, bool damagedModel) {
    switch (state) {
    case Kind::missingPermissions:
        return PermissionExperienceCopy::microphoneOnlyRequiredCallout();
    case Kind::persistenceRecovery:
        return QStringLiteral("Your saved Transcripts need repair before %1 can safely keep new "
                              "transcriptions across restarts.")
            .arg(AppBranding::displayName);
    case Kind::localModelRequired:
        // The readiness's own sentence already says to download it again.
        if (damagedModel) {
            return {};
        }
        return QStringLiteral("Download one voice quality profile now and the Whisper engine "
                              "becomes the fastest fallback path every time.");
    case Kind::installWarning:
        return QStringLiteral("You are running a development build. The installed app is the "
                              "reliable daily-driver path for Linux permissions.");
    // The headline says it all.
    case Kind::soundServerMissing:
    case Kind::ready:
        break;
    }
    return {};
}

} // namespace

// Only the two text lines are made here. content_ stays null and offer_ empty until the first
// refresh(), and until then the layout holds the explanation at index 0 and the failure line at
// index 1.
HomeReadinessActionArea::HomeReadinessActionArea(PermissionsManager& permissions,
                                                 WhisperModelManager& modelManager,
                                                 NavigationEnvironment navigation, Actions actions,
                                                 QWidget* parent)
    : QWidget(parent)
    , permissions_(permissions)
    , modelManager_(modelManager)
    , navigation_(std::move(navigation))
    , actions_(std::move(actions)) {
    setObjectName(QStringLiteral("workspaceActionArea"));
    auto* layout = column(this, VLSpacing::small);
    explanation_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    explanation_->setObjectName(QStringLiteral("actionExplanation"));
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    downloadFailure_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::warning(), this);
    downloadFailure_->setObjectName(QStringLiteral("downloadFailure"));
    downloadFailure_->setWordWrap(true);
    // The text comes from the model manager; as plain text, characters such as < are shown as they
    // are and not read as markup.
    downloadFailure_->setTextFormat(Qt::PlainText);
    downloadFailure_->hide();
    layout->addWidget(downloadFailure_);
    // The failure arrives after the progress is gone.
    connect(&modelManager_, &WhisperModelManager::downloadErrorChanged, this,
            &HomeReadinessActionArea::showDownloadFailure);
}

HomeReadinessActionArea::~HomeReadinessActionArea() = default;

QString HomeReadinessActionArea::explanation() const {
    return explanation_->text();
}

QProgressBar* HomeReadinessActionArea::progressBar() const {
    return progressBar_.data();
}

// isVisible() is also false while a parent is hidden, so this returns an empty string as long as
// the area itself is not on screen.
QString HomeReadinessActionArea::downloadFailure() const {
    return downloadFailure_->isVisible() ? downloadFailure_->text() : QString();
}

// Runs after each refresh, on the manager's error signal and right after a press. The line needs
// three things: a download pressed here, an offer that is not currently downloading, and a failure
// reported by the manager. If the error arrives while the last offer still says downloading, the
// line stays hidden until the refresh that ends that state.
void HomeReadinessActionArea::showDownloadFailure() {
    const bool offersDownload = offer_ && offer_->state == Kind::localModelRequired;
    // Leaving the model state forgets the press, so a later failure of a download started
    // elsewhere is not shown here as if it were this button's.
    if (!offersDownload) {
        downloadPressed_ = false;
    }
    // offer_ may be read here without a check of its own: downloadPressed_ is still true only if
    // the test above found an offer.
    const bool shown = downloadPressed_ && !offer_->downloading && modelManager_.downloadFailed();
    downloadFailure_->setText(shown ? modelManager_.downloadError().value_or(QString())
                                    : QString());
    // Shown at once: the area may already be on screen.
    downloadFailure_->setVisible(shown);
}

// Names the same model as the balanced branch of currentOffer(); the two have to stay in step.
QString HomeReadinessActionArea::downloadTargetID() {
    return LocalModelProfile::balanced().preferredModel().id;
}

// An entry in the manager's progress map is what counts as downloading. A download at 0.0 has a
// value, while a model without an entry gives nullopt, so callers must test for presence and not
// for zero.
std::optional<double> HomeReadinessActionArea::downloadFraction(const QString& modelId) const {
    const auto found = modelManager_.downloadProgress().constFind(modelId);
    if (found == modelManager_.downloadProgress().cend()) {
        return std::nullopt;
    }
    return *found;
}

// Fills in only the fields its state uses and leaves the rest at their defaults. As the whole
// struct is compared, a field set needlessly would rebuild the buttons for a change they don't
// show; a permission that changes while a model is required, for instance, leaves the Offer equal.
HomeReadinessActionArea::Offer
HomeReadinessActionArea::currentOffer(const WorkspaceReadiness& readiness) const {
    const Kind state = readiness.state.kind();
    Offer offer{.state = state};
    if (state == Kind::missingPermissions) {
        offer.microphone = permissions_.microphoneStatus();
        offer.accessibility = permissions_.accessibilityStatus();
        offer.inputMonitoring = permissions_.inputMonitoringStatus();
    }
    if (state == Kind::localModelRequired) {
        const std::optional<DictationEngineReadiness>& engine = readiness.engine;
        using EngineState = DictationEngineReadiness::State;
        // A damaged model is fetched again, also while that download runs;
        // otherwise the offer is the balanced profile.
        offer.damagedModel = engine && engine->model &&
                             (engine->state == EngineState::modelDamaged ||
                              engine->state == EngineState::modelDownloading) &&
                             modelManager_.isDamaged(*engine->model);
        if (offer.damagedModel) {
            offer.downloadModelId = engine->model->id;
            offer.downloadName = engine->model->displayName;
            offer.downloadTitle = engine->fixTitle();
        } else {
            const LocalModelProfile profile = LocalModelProfile::balanced();
            offer.downloadModelId = profile.preferredModel().id;
            offer.downloadName = profile.name;
            offer.downloadTitle = profile.downloadTitle();
        }
        // Comes after both branches because it looks up the id they chose, so a running download
        // of some other model doesn't count. Only the yes or no is stored: going from 0.10 to 0.11
        // leaves the Offer equal and moves just the bar.
        offer.downloading = downloadFraction(offer.downloadModelId).has_value();
    }
    return offer;
}

// Serves both as the visible label and as the bar's accessible name, so the two read alike.
QString HomeReadinessActionArea::downloadingLabel(const QString& name) {
    return QStringLiteral("Downloading ") + name + QStringLiteral("...");
}

void HomeReadinessActionArea::refresh(const WorkspaceReadiness& readiness) {
    const Offer offer = currentOffer(readiness);
    // An empty offer_ compares unequal to any Offer, so the first call always builds the content,
    // even for the ready state.
    if (offer != offer_) {
        rebuild(offer);
    }
    // Must follow rebuild(), as it reads the stored offer_. It also runs when the offer is
    // unchanged, because the manager's failure state is not part of the Offer.
    showDownloadFailure();
    // The pointer is null before any bar is built and again once the bar is destroyed along with
    // its content widget.
    if (progressBar_) {
        // A missing entry counts as 0 and values outside the range are clamped: 1.2 becomes 1.0
        // and sets 1000, while 0.4567 sets 457.
        const double fraction =
            std::clamp(downloadFraction(offer.downloadModelId).value_or(0.0), 0.0, 1.0);
        progressBar_->setValue(static_cast<int>(std::lround(fraction * progressSteps)));
    }
}

// Swaps the whole content widget and doesn't edit the buttons in place. The order matters: store
// the offer, note the focus, retire the old content, build and insert the new one, then put the
// focus back.
void HomeReadinessActionArea::rebuild(const Offer& offer) {
    offer_ = offer;
    explanation_->setText(explanationText(offer.state, offer.damagedModel));
    explanation_->setVisible(!explanation_->text().isEmpty());
    // The keyboard focus stays in the area: on the pressed button's
    // successor, or the progress that stands for it meanwhile.
    // The window's focus widget: it has the focus, or gets it back when
    // the window is active again.
    const QWidget* focused = window()->focusWidget();
    // Has to be found out before the old content is hidden, because hiding a focused widget makes
    // Qt move the focus elsewhere.
    const bool focusWasHere = content_ != nullptr && focused != nullptr &&
                              (focused == content_ || content_->isAncestorOf(focused));
    if (content_ != nullptr) {
        // The pressed button may be what changed the offer: it goes once its
        // click has been handled.
        content_->hide();
        // Taken out of the layout now, not when the deferred deletion runs, so the failure line is
        // back at index 1 when the new content is inserted.
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    // Made for every state, also those without buttons, so the layout keeps its three entries and
    // the insert index below stays valid.
    content_ = new QWidget(this);
    switch (offer.state) {
    case Kind::missingPermissions:
        buildPermissionButtons(offer, content_);
        break;
    case Kind::localModelRequired:
        buildModelButtons(offer, content_);
        break;
    case Kind::persistenceRecovery:
        buildRecoveryButtons(content_);
        break;
    case Kind::installWarning:
        buildInstallButtons(content_);
        break;
    case Kind::soundServerMissing:
    case Kind::ready:
        break;
    }
    // Above the failure line, which belongs under the buttons.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, content_);
    // A child added to a window already on screen is shown explicitly.
    content_->show();
    if (focusWasHere) {
        // Takes the first child that Tab can reach and passes over plain containers. The policy is
        // tested as a bit mask, so StrongFocus, which includes TabFocus, matches as well. With no
        // such child, as in the ready state, the focus is left where it is.
        for (QWidget* child : content_->findChildren<QWidget*>()) {
            if ((child->focusPolicy() & Qt::TabFocus) != 0) {
                child->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

// Fills the given parent and returns it, as the other build methods do; rebuild() makes no use of
// the result. The buttons sit in a widget of their own because the details link goes below them in
// the parent's column.
QWidget* HomeReadinessActionArea::buildPermissionButtons(const Offer& offer, QWidget* parent) {
    auto* layout = column(parent, VLSpacing::small);
    auto* buttons = new QWidget(parent);
    buttons->setObjectName(QStringLiteral("actionButtons"));
    auto* buttonRow = row(buttons);
    if (!isGranted(offer.microphone)) {
        buttonRow->addWidget(button(QStringLiteral("allowMicrophoneButton"),
                                    QStringLiteral("Allow microphone"), true, buttons,
                                    [this] { requestMicrophone(); }));
    }
    if (!isGranted(offer.accessibility)) {
        // The caption follows the status stored in the offer, but the handler reads the live one.
        // A button captioned "Allow paste access" therefore opens the settings if the status has
        // changed since it was built.
        const bool ask = offer.accessibility == PermissionStatus::notDetermined;
        buttonRow->addWidget(button(
            QStringLiteral("accessibilityButton"),
            ask ? QStringLiteral("Allow paste access") : QStringLiteral("Paste access settings"),
            false, buttons, [this] {
                // Decided by the status at the moment of the press.
                if (permissions_.accessibilityStatus() == PermissionStatus::notDetermined) {
                    permissions_.requestAccessibility();
                } else {
                    permissions_.openAccessibilitySettings();
                }
            }));
    }
    if (!isGranted(offer.inputMonitoring)) {
        const bool ask = offer.inputMonitoring == PermissionStatus::notDetermined;
        buttonRow->addWidget(button(
            QStringLiteral("inputMonitoringButton"),
            ask ? QStringLiteral("Allow hotkey") : QStringLiteral("Input settings"), false, buttons,
            [this] {
                // The same rule as for the paste access: ask only while nothing has been decided,
                // otherwise open the settings.
                if (permissions_.inputMonitoringStatus() == PermissionStatus::notDetermined) {
                    permissions_.requestInputMonitoring();
                } else {
                    permissions_.openInputMonitoringSettings();
                }
            }));
    }
    buttonRow->addStretch(1);
    layout->addWidget(buttons);

    auto* details = new QPushButton(QStringLiteral("Open permission details"), parent);
    details->setObjectName(QStringLiteral("permissionDetailsButton"));
    details->setFlat(true);
    details->setFont(VLFont::font(VLTypeSize::caption));
    QPalette link = details->palette();
    link.setColor(QPalette::ButtonText, VLColor::primary());
    details->setPalette(link);
    details->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                               .arg(VLColor::primary().name()));
    VLPointerStyle::apply(*details);
    connect(details, &QPushButton::clicked, this,
            [this] { navigation_.showSettingsTab(SettingsWindowTab::advanced); });
    layout->addWidget(details, 0, Qt::AlignLeft);
    return parent;
}

// Has two forms for one model: a bar with its label while the download runs, otherwise the
// download and manage buttons. Because downloading is part of the Offer, the start and the end of
// a download each cause a rebuild that switches between them.
QWidget* HomeReadinessActionArea::buildModelButtons(const Offer& offer, QWidget* parent) {
    // Empty when the catalog has no model with this id; the download button is still shown then,
    // but a press does nothing.
    const std::optional<WhisperModel> target = WhisperModelCatalog::model(offer.downloadModelId);
    if (offer.downloading) {
        auto* layout = column(parent, VLSpacing::small);
        // Created without a value; refresh() sets one right after the rebuild that made it.
        progressBar_ = new QProgressBar(parent);
        progressBar_->setObjectName(QStringLiteral("downloadProgress"));
        progressBar_->setRange(0, progressSteps);
        progressBar_->setTextVisible(false);
        progressBar_->setFixedHeight(VLSpacing::xSmall);
        // Holds the focus of the button it replaces, and is read out.
        progressBar_->setFocusPolicy(Qt::TabFocus);
        progressBar_->setAccessibleName(downloadingLabel(offer.downloadName));
        QPalette bar = progressBar_->palette();
        bar.setColor(QPalette::Highlight, VLColor::primary());
        progressBar_->setPalette(bar);
        auto* label =
            new VLLabel(downloadingLabel(offer.downloadName), VLFont::font(VLTypeSize::caption),
                        VLColor::textSecondary(), parent);
        label->setObjectName(QStringLiteral("downloadLabel"));
        layout->addWidget(progressBar_);
        layout->addWidget(label);
        return parent;
    }
    auto* buttonRow = row(parent);
    parent->setObjectName(QStringLiteral("actionButtons"));
    auto* download = button(QStringLiteral("downloadModelButton"), offer.downloadTitle, true,
                            parent, [this, target] {
                                if (target) {
                                    // Set before the download starts, because
                                    // showDownloadFailure() may run from the error signal during
                                    // that call and ignores failures without it.
                                    downloadPressed_ = true;
                                    modelManager_.downloadModel(*target);
                                    // A refusal (no room) comes at once.
                                    showDownloadFailure();
                                }
                            });
    download->setToolTip(offer.damagedModel
                             ? QStringLiteral("Download ") + offer.downloadName +
                                   QStringLiteral(" again, replacing the damaged file")
                             : profileDownloadTooltip);
    auto* manage =
        button(QStringLiteral("manageModelsButton"), QStringLiteral("Manage models"), false, parent,
               [this] { navigation_.showSettingsTab(SettingsWindowTab::voiceSetup); });
    manage->setToolTip(QStringLiteral("Browse and manage local whisper models"));
    buttonRow->addWidget(download);
    buttonRow->addWidget(manage);
    buttonRow->addStretch(1);
    return parent;
}

// Here the parent itself is the button row, so it takes the object name that the permission form
// gives to its inner widget.
QWidget* HomeReadinessActionArea::buildRecoveryButtons(QWidget* parent) {
    auto* buttonRow = row(parent);
    parent->setObjectName(QStringLiteral("actionButtons"));
    buttonRow->addWidget(button(QStringLiteral("openTranscriptsButton"),
                                QStringLiteral("Open Transcripts"), true, parent,
                                [this] { navigation_.navigateToMainTab(MainWindowTab::history); }));
    buttonRow->addWidget(
        button(QStringLiteral("openSettingsButton"), QStringLiteral("Open Settings"), false, parent,
               [this] { navigation_.showSettingsTab(SettingsWindowTab::advanced); }));
    buttonRow->addStretch(1);
    return parent;
}

// Both handlers are copies of the functions given to the constructor. If one of them was left
// empty, its button is still shown and button() ignores the press.
QWidget* HomeReadinessActionArea::buildInstallButtons(QWidget* parent) {
    auto* buttonRow = row(parent);
    parent->setObjectName(QStringLiteral("actionButtons"));
    auto* installed =
        button(QStringLiteral("revealInstalledAppButton"), QStringLiteral("Reveal installed app"),
               true, parent, actions_.revealInstalledApp);
    installed->setToolTip(QStringLiteral("Show the installed ") + AppBranding::displayName +
                          QStringLiteral(" app in the file manager"));
    auto* current =
        button(QStringLiteral("revealCurrentBuildButton"), QStringLiteral("Reveal current build"),
               false, parent, actions_.revealCurrentBuild);
    current->setToolTip(QStringLiteral("Show this debug build in the file manager"));
    buttonRow->addWidget(installed);
    buttonRow->addWidget(current);
    buttonRow->addStretch(1);
    return parent;
}

// The request is a coroutine, and connecting it to this object lets the press return at once. The
// boolean result is dropped, and the callback is not called if the area is destroyed before the
// answer comes.
void HomeReadinessActionArea::requestMicrophone() {
    // The manager publishes the answer and the home redraws from it; each
    // press asks again.
    QCoro::connect(permissions_.requestMicrophone(), this, [](bool) {});
}

} // namespace velmora
