/*
 * Builds the finished-dictation layout once and refreshes all of its texts through update. Each
 * update also records whether there is a transcript, and that flag later decides whether a
 * right-click opens the context menu. The line limits and the visibility of the title and detail
 * rows follow from the values passed in, so no row keeps the state of an earlier dictation. Copy,
 * Insert, Open Transcripts and the close button are given no click handlers here and are reached
 * through their accessors.
 */
#include "RecordingPillNotchCompleteContent.h"

#include "RecordingPillDismissButton.h"
#include "RecordingPillOverflowButton.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "VelmoraCore/Presentation/MicrophoneLossNote.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The lines the detail may take when it says what cut the take short.
constexpr int interruptedDetailLineLimit = 4;

// The button's text is left empty so that just the icon shows; the title is therefore set as the
// accessible name, without which a screen reader would have no name to read.
QPushButton* makeIconButton(const QString& title, const QString& symbol, const QString& help,
                            QWidget* parent) {
    auto* button =
        new QPushButton(SymbolIcon::icon(symbol, VLColor::textPrimary(), 11), QString(), parent);
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setFocusPolicy(Qt::NoFocus);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::mini);
    VLPointerStyle::apply(*button);
    return button;
}

VLLabel* makeLine(const QColor& color, QWidget* parent) {
    auto* label = new VLLabel(QString(), VLFont::font(11), color, parent);
    label->setElided(true);
    return label;
}

} // namespace

// The two menu callbacks travel differently: fillMoreMenu is moved into the overflow button, while
// fillActionsMenu is copied into the context menu handler and lives as long as that connection.
RecordingPillNotchCompleteContent::RecordingPillNotchCompleteContent(
    ContinuousClock& clock, std::function<void(QMenu&)> fillActionsMenu,
    std::function<void(QMenu&)> fillMoreMenu, QWidget* parent)
    : QWidget(parent)
    , label_(new VLLabel(QString(), VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded),
                         VLColor::textPrimary(), this))
    , dismiss_(new RecordingPillDismissButton(QStringLiteral("Dismiss completion"), clock, this))
    , title_(makeLine(VLColor::textTertiary(), this))
    , transcript_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(),
                                      transcriptLineLimit, this))
    , copy_(makeIconButton(QStringLiteral("Copy transcription"), QStringLiteral("doc.on.doc"),
                           QStringLiteral("Copy the latest transcription"), this))
    , insert_(makeIconButton(QStringLiteral("Insert transcription"), QStringLiteral("text.insert"),
                             QStringLiteral("Insert the latest transcription at the cursor"), this))
    , open_(makeIconButton(QStringLiteral("Open Transcripts"), QStringLiteral("tray.full"),
                           QStringLiteral("Open saved transcripts"), this))
    , overflow_(new RecordingPillOverflowButton(std::move(fillMoreMenu), this))
    , detail_(new VLTruncatedText(VLFont::font(11), VLColor::textTertiary(), 1, this)) {
    label_->setElided(true);
    title_->setObjectName(QStringLiteral("completionTitle"));
    detail_->setObjectName(QStringLiteral("completionDetail"));
    transcript_->setObjectName(QStringLiteral("transcript"));
    transcript_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With this policy Qt reports the request as a signal and the widget's own text menu does not
    // open.
    transcript_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(transcript_, &QWidget::customContextMenuRequested, this,
            [this, fillActionsMenu](const QPoint& position) {
                // The flag starts false, so a right-click before the first update, or after one
                // with an empty text, opens nothing.
                if (!hasTranscript_) {
                    return;
                }
                // A fresh menu is filled for each request, so its entries reflect the state at
                // that moment. It can live on the stack because exec returns only once the menu
                // has closed.
                QMenu menu;
                fillActionsMenu(menu);
                // The signal gives the position relative to the transcript, while exec expects
                // screen coordinates.
                menu.exec(transcript_->mapToGlobal(position));
            });
    copy_->setObjectName(QStringLiteral("copyButton"));
    insert_->setObjectName(QStringLiteral("insertButton"));
    open_->setObjectName(QStringLiteral("openTranscriptsButton"));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // The check mark never changes after construction, so no member keeps it; its parent owns it.
    auto* check = new QLabel(this);
    check->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), VLColor::success(),
                                        12, devicePixelRatioF()));
    header->addWidget(check);
    header->addWidget(label_, 1);
    header->addSpacing(4);
    header->addWidget(dismiss_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addWidget(copy_);
    actions->addWidget(insert_);
    actions->addWidget(open_);
    actions->addWidget(overflow_);
    // Takes the spare width, so the icon buttons stay packed at the left.
    actions->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addStretch(1);
    column->addLayout(header);
    column->addWidget(title_);
    column->addWidget(transcript_);
    column->addLayout(actions);
    column->addWidget(detail_);
    column->addStretch(1);
}

void RecordingPillNotchCompleteContent::update(const QString& label, const QString& completionTitle,
                                               const QString& lastTranscription,
                                               const std::optional<QString>& completionDetail,
                                               const std::optional<QString>& interruptionNote) {
    label_->setText(label);
    title_->setText(completionTitle);
    // The comparison is exact and case-sensitive: "Done" hides the row, while "done" or a longer
    // title would show it.
    title_->setVisible(completionTitle != QLatin1StringView("Done"));
    hasTranscript_ = !lastTranscription.isEmpty();
    // The transcript row is not hidden for an empty text; its limit drops from three lines to one,
    // and the next non-empty text brings three back.
    transcript_->setLineLimit(hasTranscript_ ? transcriptLineLimit : 1);
    transcript_->setFullText(lastTranscription);
    // The two notes are merged into one optional text first, and the row's visibility is judged by
    // that result, not by either input.
    const std::optional<QString> detail =
        MicrophoneLossNote::besideClipboardNote(interruptionNote, completionDetail);
    // The note of what cut the take short is read whole; a detail alone
    // keeps to its line.
    detail_->setLineLimit(interruptionNote ? interruptedDetailLineLimit : 1);
    // A missing detail clears the text as well as hiding the row, so nothing of an earlier
    // dictation remains in the label.
    detail_->setFullText(detail.value_or(QString()));
    detail_->setVisible(detail.has_value());
}

} // namespace velmora
