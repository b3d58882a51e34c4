/*
 * Builds one settings card whose five state layouts are all created up front and stacked under a
 * fixed header. present() is the only place that decides which of them is visible, from the state
 * the model manager reports. The constructor calls it once and then connects it to stateChanged,
 * so control runs in a loop: a button calls the manager, the manager changes state, and the signal
 * redraws the card. The buttons never switch layouts themselves. Separately, show and hide events
 * take up and drop a task that loads the model in advance.
 */
#include "ParakeetEngineCard.h"

#include "SpeechSettingsControls.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Support/DataManagementSupport.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {
namespace {

constexpr int headerSymbolSize = VLTypeSize::headline;
constexpr int buttonSymbolSize = VLTypeSize::caption;
constexpr double spinnerScale = 0.75;

// Installs a column layout on the owner, which must not have a layout yet. The margins are zeroed
// because Qt would otherwise add the style's own at every nesting level and indent the inner
// layouts.
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* line(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

VLLabel* caption(const QString& text, const QColor& color, QWidget* parent) {
    return new VLLabel(text, VLFont::font(VLTypeSize::caption), color, parent);
}

// The small button is created without a parent, so it gets one here, and from then on Qt deletes
// it together with that parent.
QPushButton* symbolTextButton(const QString& title, const QString& symbol, const QColor& color,
                              const char* objectName, QWidget* parent) {
    QPushButton* button = makeSettingsSmallButton(title, QString(), objectName);
    button->setParent(parent);
    button->setIcon(SymbolIcon::icon(symbol, color, buttonSymbolSize));
    button->setProperty("symbolName", symbol);
    return button;
}

} // namespace

ParakeetEngineCard::ParakeetEngineCard(ParakeetModelManager& model, ContinuousClock& clock,
                                       QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("parakeetEngineCard"));
    auto* content = new QWidget;
    // The builders parent their widgets to the card; adding them to this layout moves them under
    // the content widget. Hidden widgets take no room in a box layout, so the card is only as tall
    // as its header and the visible state need. All builders must run before present(), which uses
    // the pointers they set without checking them.
    QVBoxLayout* stack = column(content, VLSpacing::small);
    stack->addWidget(buildHeader());
    stack->addWidget(buildNotDownloaded());
    stack->addWidget(buildDownloading());
    stack->addWidget(buildPreparing(clock));
    stack->addWidget(buildReady());
    stack->addWidget(buildFailed());
    column(this, 0)->addWidget(new SRow(content, nullptr, clock));

    // Drawn once by hand, since the signal only brings later changes. Without this call all five
    // layouts would be visible together until the first one.
    present(model_.state());
    connect(&model_, &ParakeetModelManager::stateChanged, this, &ParakeetEngineCard::present);
}

ParakeetEngineCard::~ParakeetEngineCard() = default;

QString ParakeetEngineCard::title() {
    return QStringLiteral("Parakeet · On-device (TorchScript)");
}

QString ParakeetEngineCard::subtitle() {
    return QStringLiteral(
        "CPU dictation — near-instant and fully offline. One-time ~600 MB download.");
}

QString ParakeetEngineCard::downloadingText(double fraction) {
    // Rounds to the nearest whole number without clamping: 0.125 becomes 12.5 and shows as 13%,
    // and 0.996 already shows as 100% while the download is still running. The last percent sign
    // is literal, as no digit follows it.
    return QStringLiteral("Downloading… %1%").arg(std::lround(fraction * 100));
}

std::optional<QString> ParakeetEngineCard::sizeText(qint64 bytes) {
    if (bytes <= 0) {
        return std::nullopt;
    }
    return DataManagementSupport::formattedByteCount(bytes);
}

QWidget* ParakeetEngineCard::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("parakeetHeader"));
    QHBoxLayout* row = line(header, VLSpacing::small);
    // Aligned to the top so that the symbol stays beside the title when the subtitle wraps onto
    // more lines.
    row->addWidget(SpeechSettingsControls::symbolLabel(QStringLiteral("cpu"), VLColor::primary(),
                                                       headerSymbolSize, "engineSymbol", header),
                   0, Qt::AlignTop);
    QVBoxLayout* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xxSmall);
    auto* name =
        new VLLabel(title(), VLFont::font(VLTypeSize::headline), VLColor::textPrimary(), header);
    name->setObjectName(QStringLiteral("parakeetTitle"));
    VLLabel* detail = caption(subtitle(), VLColor::textSecondary(), header);
    detail->setObjectName(QStringLiteral("parakeetSubtitle"));
    detail->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(detail);
    // The stretch gives the texts all the width the symbol leaves, which is what the subtitle
    // wraps to.
    row->addLayout(texts, 1);
    return header;
}

QWidget* ParakeetEngineCard::buildNotDownloaded() {
    notDownloaded_ = new QWidget(this);
    notDownloaded_->setObjectName(QStringLiteral("notDownloadedContent"));
    auto* download = new QPushButton(QStringLiteral("Download model"), notDownloaded_);
    download->setObjectName(QStringLiteral("downloadModelButton"));
    download->setFont(VLFont::font(VLTypeSize::caption));
    // Inside a QDialog a push button is auto-default, and pressing Enter could then start the
    // download.
    download->setAutoDefault(false);
    download->setIcon(SymbolIcon::icon(QStringLiteral("arrow.down.circle"),
                                       VLColor::backgroundDark(), buttonSymbolSize));
    download->setProperty("symbolName", QStringLiteral("arrow.down.circle"));
    VLStyleSheet::applyProminentButton(*download, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*download);
    QHBoxLayout* row = line(notDownloaded_, 0);
    row->addWidget(download);
    // Takes up the spare width, so the button keeps its natural size at the left edge.
    row->addStretch(1);
    connect(download, &QPushButton::clicked, this, &ParakeetEngineCard::startDownload);
    return notDownloaded_;
}

QWidget* ParakeetEngineCard::buildDownloading() {
    downloading_ = new QWidget(this);
    downloading_->setObjectName(QStringLiteral("downloadingContent"));
    QVBoxLayout* stack = column(downloading_, VLSpacing::xSmall);
    progressBar_ = SpeechSettingsControls::progressBar("parakeetProgressBar", downloading_);
    // Only a starting text: present() writes the real percentage before it makes this layout
    // visible.
    percentage_ = caption(downloadingText(0), VLColor::textSecondary(), downloading_);
    percentage_->setObjectName(QStringLiteral("downloadPercentage"));
    stack->addWidget(progressBar_);
    stack->addWidget(percentage_);
    return downloading_;
}

// The card keeps no reference to the clock; it only hands it on to the settings row and to this
// spinner.
QWidget* ParakeetEngineCard::buildPreparing(ContinuousClock& clock) {
    preparing_ = new QWidget(this);
    preparing_->setObjectName(QStringLiteral("preparingContent"));
    QHBoxLayout* row = line(preparing_, VLSpacing::small);
    auto* spinner = new RecordingPillSpinner(spinnerScale, VLColor::primary(), clock, preparing_);
    spinner->setObjectName(QStringLiteral("preparingSpinner"));
    spinner->setFixedSize(VLTypeSize::title, VLTypeSize::title);
    VLLabel* text =
        caption(QStringLiteral("Preparing model…"), VLColor::textSecondary(), preparing_);
    text->setObjectName(QStringLiteral("preparingText"));
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return preparing_;
}

QWidget* ParakeetEngineCard::buildReady() {
    ready_ = new QWidget(this);
    ready_->setObjectName(QStringLiteral("readyContent"));
    QHBoxLayout* row = line(ready_, VLSpacing::small);
    auto* status = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), ready_);
    status->setObjectName(QStringLiteral("readyLabel"));
    status->setContent(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Ready"),
                       VLColor::success());
    // Stays empty until present() reaches the ready state and asks the manager for the size.
    size_ = caption(QString(), VLColor::textTertiary(), ready_);
    size_->setObjectName(QStringLiteral("modelSize"));
    QPushButton* remove = symbolTextButton(QStringLiteral("Remove"), QStringLiteral("trash"),
                                           VLColor::warning(), "removeButton", ready_);
    VLStyleSheet::applyBorderedButton(*remove, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::warning);
    row->addWidget(status, 0, Qt::AlignVCenter);
    row->addWidget(size_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    // Deletes nothing yet: the click only opens the confirmation, and the deletion hangs on its
    // answer.
    connect(remove, &QPushButton::clicked, this, &ParakeetEngineCard::confirmRemoval);
    return ready_;
}

QWidget* ParakeetEngineCard::buildFailed() {
    failed_ = new QWidget(this);
    failed_->setObjectName(QStringLiteral("failedContent"));
    QVBoxLayout* stack = column(failed_, VLSpacing::xSmall);
    failure_ = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), failed_);
    failure_->setObjectName(QStringLiteral("failureLabel"));
    // The message comes from the state and may be of any length, so it wraps and Retry sits below
    // it.
    failure_->setWordWrap(true);
    QPushButton* retry =
        symbolTextButton(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"),
                         VLColor::textPrimary(), "retryButton", failed_);
    stack->addWidget(failure_);
    stack->addWidget(retry, 0, Qt::AlignLeft);
    connect(retry, &QPushButton::clicked, this, &ParakeetEngineCard::startDownload);
    return failed_;
}

// Fills in the layout that is about to appear, then sets the visibility of all five against the
// same case, so that showing one hides the others. A new state needs a layout, a case in the
// switch and a line in that last block.
void ParakeetEngineCard::present(const ParakeetModelState& state) {
    using Case = ParakeetModelState::Case;
    const Case shown = state.stateCase();
    switch (shown) {
    case Case::downloading:
        SpeechSettingsControls::setFraction(*progressBar_, state.fractionCompleted());
        percentage_->setText(downloadingText(state.fractionCompleted()));
        break;
    case Case::ready: {
        // Asked for again each time the ready state is drawn. With no size to show the label is
        // hidden as well as emptied, so the row leaves no gap for it.
        const std::optional<QString> size = sizeText(model_.downloadedSizeBytes());
        size_->setText(size.value_or(QString()));
        size_->setVisible(size.has_value());
        break;
    }
    case Case::failed:
        failure_->setContent(QStringLiteral("exclamationmark.triangle.fill"), state.message(),
                             VLColor::warning());
        break;
    // These two layouts have fixed content, so switching visibility below is enough.
    case Case::notDownloaded:
    case Case::preparing:
        break;
    }
    if (shown != Case::ready && confirmation_) {
        // The confirmation belongs to the ready layout.
        confirmation_->reject();
    }
    shown_ = shown;
    notDownloaded_->setVisible(shown == Case::notDownloaded);
    downloading_->setVisible(shown == Case::downloading);
    preparing_->setVisible(shown == Case::preparing);
    ready_->setVisible(shown == Case::ready);
    failed_->setVisible(shown == Case::failed);
}

// Serves both Download and Retry. A QCoro task starts running as soon as it is called, and
// destroying the returned handle does not cancel it. Progress and failure therefore reach the card
// through stateChanged, not through this task.
void ParakeetEngineCard::startDownload() {
    // Runs on in the manager, whatever becomes of this card.
    const QCoro::Task<> downloading = model_.download();
}

// Opens the question without blocking; the answer arrives later in the buttonClicked handler.
void ParakeetEngineCard::confirmRemoval() {
    // One box at a time: while one is open, a further request is ignored.
    if (confirmation_) {
        return;
    }
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("removeConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    const QString question = QStringLiteral("Remove the downloaded Parakeet model?");
    box->setWindowTitle(question);
    box->setText(question);
    box->setInformativeText(QStringLiteral("You can download it again anytime."));
    QPushButton* const remove =
        box->addButton(QStringLiteral("Remove Download"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmRemoveButton"));
    QPushButton* const cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelRemoveButton"));
    // Enter and Escape both lead to Cancel, so neither key on its own removes the model.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    // Compares the clicked button itself, so Cancel falls through and does nothing. The task
    // handle is dropped here too, and the card changes only when the manager reports a new state.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        if (clicked == remove) {
            const QCoro::Task<> removing = model_.deleteModel();
        }
    });
    // Cleared by hand because the box is deleted a little later than it finishes. Until then the
    // QPointer would still be set, and a new request would be ignored.
    connect(box, &QDialog::finished, this, [this] { confirmation_ = nullptr; });
    box->open();
}

void ParakeetEngineCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The task is kept even after it has finished, so a repeated show event without a hide in
    // between does not ask for another load.
    if (!prewarm_) {
        prewarm_.emplace(model_.prepareIfDownloaded());
    }
}

// Dropping the task also makes isPrewarming() false and lets the next show event ask the manager
// again.
void ParakeetEngineCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The load goes on in the manager; the card just stops waiting for it.
    prewarm_.reset();
}

} // namespace velmora
