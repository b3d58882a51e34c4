/*
 * Shows one transcript in a dialog with a header, a scrolling body and a bar of actions.
 * Everything on screen is derived from inputs_, a snapshot of the record and its options;
 * setInputs swaps the snapshot and rebuild creates the whole content anew. The dialog changes no
 * record itself: its buttons run the callbacks in actions_, and the owner answers by passing in
 * new inputs or closing the dialog. What must survive a rebuild, namely the copy feedback and the
 * opened or folded original text, is kept in members outside the content.
 */
#include "TranscriptDetailView.h"

#include "TranscriptExportActions.h"
#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLMenuButton.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLScrollArea.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTechnicalDetail.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Library/Presentation/HistoryRecordPresentation.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

QPushButton* borderedButton(const QString& objectName, const QString& title, QWidget* parent,
                            VLStyleSheet::Tint tint = VLStyleSheet::Tint::plain) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::regular, tint);
    VLPointerStyle::apply(*button);
    return button;
}

QToolButton* menuButton(const QString& objectName, const QString& title, QWidget* parent) {
    auto* button = new VLMenuButton(title, parent);
    button->setObjectName(objectName);
    return button;
}

} // namespace

// copyFeedback_ has to exist before rebuild, since the action bar asks it which label the copy
// button should start with. The clock is taken by reference for the controller's delayed reset.
TranscriptDetailView::TranscriptDetailView(Inputs inputs, Actions actions,
                                           LocalizedDateFormatter dates, ContinuousClock& clock,
                                           QWidget* parent)
    : QDialog(parent)
    , inputs_(std::move(inputs))
    , actions_(std::move(actions))
    , dates_(std::move(dates))
    , copyFeedback_(new CopyFeedbackController(clock, this)) {
    setObjectName(QStringLiteral("transcriptDetailSheet"));
    VLSheet::apply(*this, fixedSheetSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected once for the life of the dialog and not once per button. It goes through
    // copyButton_, which a rebuild points at the new button, so a reset started from an old button
    // still reaches the one on screen.
    connect(copyFeedback_, &CopyFeedbackController::copiedChanged, this, [this](bool copied) {
        if (copyButton_) {
            copyButton_->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
        }
    });
    // A closed dialog lives on until its deferred deletion, and a reset still waiting at that
    // point would serve no purpose.
    connect(this, &QDialog::finished, copyFeedback_, &CopyFeedbackController::cancelPendingReset);
    rebuild();
}

// Covers a dialog destroyed without ever finishing. The controller is a child of the dialog, and
// children are deleted after this body has run, so the pointer is still valid here.
TranscriptDetailView::~TranscriptDetailView() {
    copyFeedback_->cancelPendingReset();
}

// Replaces the snapshot as a whole and rebuilds without comparing. HistoryView::refreshDetail does
// the comparison beforehand.
void TranscriptDetailView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

// Throws away the old content and builds all three parts from inputs_. The scroll position and
// text selection are lost with the old widgets.
void TranscriptDetailView::rebuild() {
    if (content_) {
        // The old content is hidden at once so that it does not show beside the new one, but its
        // deletion is deferred: a rebuild may be set off by a button inside it, which must not be
        // destroyed during its own click.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(buildHeader(content_));
    // The stretch gives the body all the spare height, so the header and the action bar keep
    // theirs.
    column->addWidget(buildBody(content_), 1);
    column->addWidget(buildActionBar(content_));
    layout()->addWidget(content_);
}

// Puts the date, a line of metadata and a possible quality warning on the left, and the close
// button at the top right.
QWidget* TranscriptDetailView::buildHeader(QWidget* parent) {
    const TranscriptionRecord& record = inputs_.record;
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::small);
    auto* title =
        new VLLabel(dates_.abbreviatedDateShortTime(record.createdAt),
                    VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), header);
    title->setObjectName(QStringLiteral("transcriptDetailTitle"));
    texts->addWidget(title);

    auto* metadata = new QWidget(header);
    metadata->setObjectName(QStringLiteral("transcriptDetailMetadata"));
    auto* items = new QHBoxLayout(metadata);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(VLSpacing::small);
    // Places the dot in front of an item and not behind it, so a missing optional value never
    // leaves a stray or doubled dot. Without a model name, mode or language, the line is just the
    // backend, the word count and the duration, with two dots between them.
    const auto item = [&](const QString& value, const QColor& color, bool separated) {
        if (separated) {
            auto* dot =
                new VLLabel(QStringLiteral("\u00B7"), QFont(), VLColor::textTertiary(), metadata);
            dot->setObjectName(QStringLiteral("metadataSeparator"));
            items->addWidget(dot);
        }
        auto* label = new VLLabel(value, VLFont::font(VLTypeSize::caption), color, metadata);
        label->setObjectName(QStringLiteral("metadataItem"));
        items->addWidget(label);
    };
    // The backend is present for any record, so it goes first and is the one item without a
    // separator.
    item(displayedStoredBackend(record.backend), VLColor::primary(), false);
    if (record.modelName) {
        item(*record.modelName, VLColor::textTertiary(), true);
    }
    if (const std::optional<QString> mode =
            HistoryRecordPresentation::modeBadgeText(record.modeName, record.isAIEnhanced)) {
        item(*mode, VLColor::secondary(), true);
    }
    item(countedNoun(record.wordCount, u"word", u"words"), VLColor::textTertiary(), true);
    item(HistoryWorkspacePresentation::detailDurationLabel(record.duration),
         VLColor::textTertiary(), true);
    if (record.language) {
        item(record.language->toUpper(), VLColor::textTertiary(), true);
    }
    items->addStretch(1);
    texts->addWidget(metadata);

    // Most of the header is fixed, but this label exists just when the record's quality state
    // yields a badge.
    if (const std::optional<HistoryRecordPresentation::Badge> quality =
            HistoryRecordPresentation::qualityBadge(record.qualityState())) {
        auto* label = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), header);
        label->setObjectName(QStringLiteral("transcriptDetailQuality"));
        label->setContent(quality->symbol, quality->text, VLColor::warning());
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);

    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("transcriptDetailCloseButton"));
    close->setAutoRaise(true);
    close->setIcon(
        SymbolIcon::icon(QStringLiteral("xmark"), VLColor::textSecondary(), VLTypeSize::callout));
    close->setAccessibleName(QStringLiteral("Close transcript"));
    close->setToolTip(QStringLiteral("Close"));
    VLPointerStyle::apply(*close);
    // Asks the owner to close instead of closing the dialog directly, so HistoryView::closeDetail
    // can clear its viewed id first.
    connect(close, &QToolButton::clicked, this, [this] { call(actions_.onClose); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// Stacks a possible failure, the text and a possible original version in one scrolling column. The
// failure comes first so that it is seen without scrolling.
QWidget* TranscriptDetailView::buildBody(QWidget* parent) {
    auto* frame = new VLTintedPanel(VLColor::surfaceElevated(), VLRadius::tile, parent);
    frame->setBorder(VLColor::surfaceRaised());
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new VLScrollArea(frame);
    scroll->setObjectName(QStringLiteral("transcriptDetailBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what makes the labels wrap; with the
    // horizontal bar switched off, a fixed wider content could not be reached.
    scroll->setWidgetResizable(true);
    // A permanent bar keeps the text width constant. If it came and went, unfolding the original
    // transcription could rewrap the text above it.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    column->setSpacing(VLSpacing::large);
    if (const std::optional<RecordingFailure> failure =
            FailedRecordMessage::failure(inputs_.record)) {
        column->addWidget(buildFailure(*failure, content));
    }
    auto* text = new VLLabel(inputs_.record.text, VLFont::font(VLTypeSize::headline),
                             VLColor::textPrimary(), content);
    text->setObjectName(QStringLiteral("transcriptDetailText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A record without text, for example after a failure, shows no empty label and no gap for one.
    text->setVisible(!inputs_.record.text.isEmpty());
    column->addWidget(text);

    if (const std::optional<QString> original =
            HistoryWorkspacePresentation::originalTranscription(inputs_.record)) {
        auto* disclosure = new QToolButton(content);
        disclosure->setObjectName(QStringLiteral("originalTranscriptionDisclosure"));
        disclosure->setText(QStringLiteral("Original transcription"));
        disclosure->setCheckable(true);
        // Starts from the remembered state, so an update of the inputs while the original text is
        // open does not fold it away. The arrow and the label's visibility below follow the same
        // flag. It is set before the toggled connection, so it does not run the handler.
        disclosure->setChecked(showOriginalTranscription_);
        disclosure->setAutoRaise(true);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setArrowType(showOriginalTranscription_ ? Qt::DownArrow : Qt::RightArrow);
        disclosure->setFont(VLFont::font(VLTypeSize::caption));
        column->addWidget(disclosure);
        auto* originalText = new VLLabel(*original, VLFont::font(VLTypeSize::headline),
                                         VLColor::textTertiary(), content);
        originalText->setObjectName(QStringLiteral("originalTranscriptionText"));
        originalText->setWordWrap(true);
        originalText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        originalText->setContentsMargins(0, VLSpacing::xSmall, 0, 0);
        originalText->setVisible(showOriginalTranscription_);
        column->addWidget(originalText);
        // Toggles the label in place without a rebuild, which keeps the scroll position. Both
        // captured widgets belong to the same content, and the connection ends when the disclosure
        // button is destroyed.
        connect(disclosure, &QToolButton::toggled, this, [this, disclosure, originalText](bool on) {
            showOriginalTranscription_ = on;
            disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            originalText->setVisible(on);
        });
    }
    column->addStretch(1);
    // The layout is set and filled by now; QScrollArea expects the layout to be in place before it
    // takes the widget.
    scroll->setWidget(content);
    frameLayout->addWidget(scroll);
    return frame;
}

// The message is shown for any failure, while the recovery button and the technical detail appear
// just when the failure provides them.
QWidget* TranscriptDetailView::buildFailure(const RecordingFailure& failure, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("transcriptDetailFailure"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    auto* sentence = new VLSymbolLabel(VLFont::font(VLTypeSize::headline), panel);
    sentence->setObjectName(QStringLiteral("transcriptDetailFailureMessage"));
    sentence->setWordWrap(true);
    sentence->setContent(QStringLiteral("exclamationmark.triangle"), failure.message(),
                         VLColor::warning());
    column->addWidget(sentence);
    if (const std::optional<RecordingRecoveryAction> action = failure.recoveryAction()) {
        auto* recovery = borderedButton(QStringLiteral("transcriptDetailRecoveryButton"),
                                        action->title, panel, VLStyleSheet::Tint::tinted);
        // The action is copied into the slot because the optional it comes from ends with this
        // block, long before a click.
        connect(recovery, &QPushButton::clicked, this, [this, action = *action] {
            if (actions_.onRecoveryAction) {
                actions_.onRecoveryAction(action);
            }
        });
        column->addWidget(recovery, 0, Qt::AlignLeft);
    }
    // The error's own words (often a file's path) stay folded away.
    if (failure.technicalDetail()) {
        column->addWidget(new VLTechnicalDetail(
            *failure.technicalDetail(), QStringLiteral("transcriptDetailTechnicalDetail"), panel));
    }
    return panel;
}

// Builds the buttons from the current snapshot. Actions that need something the record lacks are
// left out, and a running re-transcription disables its menu.
QWidget* TranscriptDetailView::buildActionBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);

    copyButton_ =
        borderedButton(QStringLiteral("transcriptDetailCopyButton"),
                       copyFeedback_->copied() ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                       bar, VLStyleSheet::Tint::tinted);
    copyButton_->setToolTip(QStringLiteral("Copy the transcript to the clipboard"));
    connect(copyButton_, &QPushButton::clicked, this, [this] {
        // The text is copied first and the feedback follows, with a reset after the standard delay
        // that restores the label through the connection made in the constructor.
        call(actions_.onCopy);
        copyFeedback_->trigger(CopyFeedbackController::standardResetDelay);
    });
    row->addWidget(copyButton_);

    auto* exportMenu = menuButton(QStringLiteral("transcriptDetailExportMenu"),
                                  QStringLiteral("Export\u2026"), bar);
    // The menu belongs to its button and is deleted along with it at the next rebuild.
    auto* exports = new QMenu(exportMenu);
    addTranscriptExportActions(*exports, *this, [this](TranscriptExportFormat format) {
        if (actions_.onExport) {
            actions_.onExport(format);
        }
    });
    exportMenu->setMenu(exports);
    row->addWidget(exportMenu);

    auto* edit =
        borderedButton(QStringLiteral("transcriptDetailEditButton"), QStringLiteral("Edit"), bar);
    edit->setToolTip(QStringLiteral("Edit this transcript"));
    connect(edit, &QPushButton::clicked, this, [this] { call(actions_.onEdit); });
    row->addWidget(edit);

    // Without targets there is nothing to choose from, so the menu and its progress bar are both
    // omitted.
    if (!inputs_.retranscriptionTargets.isEmpty()) {
        auto* retranscribe =
            menuButton(QStringLiteral("transcriptDetailRetranscribeMenu"),
                       inputs_.isRetranscribing ? QStringLiteral("Retranscribing\u2026")
                                                : QStringLiteral("Retranscribe\u2026"),
                       bar);
        // Prevents a second run of the same record from being started here while the first is
        // still going.
        retranscribe->setEnabled(!inputs_.isRetranscribing);
        auto* targets = new QMenu(retranscribe);
        for (const HistoryRetranscriptionTarget& target : inputs_.retranscriptionTargets) {
            // The target is captured by value. The loop variable refers into inputs_, which
            // setInputs replaces while the old menu may still be waiting for its deletion.
            targets->addAction(target.displayName(), this, [this, target] {
                if (actions_.onRetranscribe) {
                    actions_.onRetranscribe(target);
                }
            });
        }
        retranscribe->setMenu(targets);
        if (inputs_.isRetranscribing) {
            auto* spinner = new QProgressBar(bar);
            // Equal limits of zero make QProgressBar show a busy animation, as no percentage is
            // known.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(VLSpacing::large + VLSpacing::small, VLSpacing::xSmall);
            row->addWidget(spinner);
        }
        row->addWidget(retranscribe);
    }
    row->addStretch(1);

    // The star shows the snapshot and does not flip on a click. The owner toggles the record, and
    // the new look arrives with the next inputs.
    const bool favorite = inputs_.record.isFavorite;
    auto* star = borderedButton(QStringLiteral("transcriptDetailFavoriteButton"), QString(), bar);
    star->setIcon(SymbolIcon::icon(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                   favorite ? VLColor::warning() : VLColor::textSecondary(),
                                   VLTypeSize::body));
    const QString starText =
        favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
    // This button has an icon but no text, so a screen reader depends on the accessible name,
    // which states what a click will do.
    star->setAccessibleName(starText);
    star->setToolTip(starText);
    connect(star, &QPushButton::clicked, this, [this] { call(actions_.onToggleFavorite); });
    row->addWidget(star);

    if (inputs_.canRevealAudio) {
        auto* reveal =
            borderedButton(QStringLiteral("transcriptDetailRevealButton"), QString(), bar);
        reveal->setIcon(
            SymbolIcon::icon(QStringLiteral("folder"), VLColor::textSecondary(), VLTypeSize::body));
        reveal->setAccessibleName(QStringLiteral("Show retained audio in the file manager"));
        reveal->setToolTip(QStringLiteral("Show retained audio in the file manager"));
        connect(reveal, &QPushButton::clicked, this, [this] { call(actions_.onRevealAudio); });
        row->addWidget(reveal);
    }

    auto* remove = borderedButton(QStringLiteral("transcriptDetailDeleteButton"),
                                  QStringLiteral("Delete"), bar);
    remove->setToolTip(QStringLiteral("Delete this transcript"));
    // Nothing is deleted at this point: HistoryView closes the panel and then asks for
    // confirmation.
    connect(remove, &QPushButton::clicked, this, [this] { call(actions_.onDelete); });
    row->addWidget(remove);
    return bar;
}

// Lets the owner leave callbacks unset, since invoking an empty std::function would throw.
// Callbacks that take an argument make the same check where they are used.
void TranscriptDetailView::call(const std::function<void()>& action) const {
    if (action) {
        action();
    }
}

} // namespace velmora
