/*
 * Shows a finished dictation in one of two forms stacked in the same place: a short status row
 * when there is no text, or a card with a mark, an optional note, the transcript and its buttons.
 * The constructor builds both forms once, and update fills them and picks the one to show. The
 * choice lives only in the stacked layout, which showsCard reads back.
 */
#include "RecordingPillCompleteContent.h"

#include "RecordingPillDismissButton.h"
#include "RecordingPillInlineStatus.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "VelmoraCore/Presentation/MicrophoneLossNote.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Between the transcript's surface and its text.
constexpr int transcriptAreaPadding = 6;
// How many lines the note of a copy may take.
constexpr int clipboardNoteLineLimit = 3;
// The lines a note of what cut the take short may add above it.
constexpr int interruptionNoteLineLimit = 3;

QPushButton* makeActionButton(const QString& title, const QString& symbol, const QString& help,
                              QWidget* parent) {
    auto* button =
        new QPushButton(SymbolIcon::icon(symbol, VLColor::textPrimary(), 11), title, parent);
    button->setFont(VLFont::font(11, QFont::DemiBold));
    button->setToolTip(help);
    // Clicking the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace

// Members are initialised in the order the class declares them, so card_ must be declared before
// the members that take it as their parent.
RecordingPillCompleteContent::RecordingPillCompleteContent(ContinuousClock& clock,
                                                           std::function<void(QMenu&)> fillMenu,
                                                           QWidget* parent)
    : QWidget(parent)
    , forms_(new QStackedLayout(this))
    , empty_(new RecordingPillInlineStatus(QStringLiteral("checkmark.circle.fill"),
                                           VLColor::success(), this))
    , card_(new QWidget(this))
    , dismiss_(new RecordingPillDismissButton(QStringLiteral("Dismiss completion"), clock, card_))
    , mark_(new QLabel(card_))
    , note_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(), clipboardNoteLineLimit,
                                card_))
    , transcript_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(),
                                      transcriptLineLimit, card_))
    , copy_(makeActionButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                             QStringLiteral("Copy the latest transcription"), card_))
    , insert_(makeActionButton(QStringLiteral("Insert"), QStringLiteral("text.insert"),
                               QStringLiteral("Insert the latest transcription at the cursor"),
                               card_)) {
    empty_->setObjectName(QStringLiteral("noSpeechRow"));
    card_->setObjectName(QStringLiteral("completionCard"));
    copy_->setObjectName(QStringLiteral("copyButton"));
    insert_->setObjectName(QStringLiteral("insertButton"));
    transcript_->setObjectName(QStringLiteral("transcript"));
    mark_->setObjectName(QStringLiteral("completionMark"));
    note_->setObjectName(QStringLiteral("clipboardNote"));
    // Hidden until an update brings a note, so the header starts with just the mark and the
    // dismiss button.
    note_->hide();
    transcript_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Replaces the widget's own context menu with a signal, which the connection below answers.
    transcript_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda keeps its own copy of fillMenu, and the connection ends when this widget is
    // destroyed.
    connect(transcript_, &QWidget::customContextMenuRequested, this,
            [this, fillMenu](const QPoint& position) {
                // A new menu is filled at every request, so its entries reflect that moment. It
                // can live on the stack because exec returns only once the menu has closed.
                QMenu menu;
                fillMenu(menu);
                // The requested position is relative to the transcript, while exec expects screen
                // coordinates.
                menu.exec(transcript_->mapToGlobal(position));
            });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 0);
    header->setSpacing(8);
    // The note, when shown, takes the row's spare width; else the gap does.
    header->addWidget(mark_, 0, Qt::AlignTop);
    header->addWidget(note_, 1);
    header->addStretch(0);
    // Aligned to the top like the mark, so both stay level with the note's first line when it
    // wraps.
    header->addWidget(dismiss_, 0, Qt::AlignTop);

    // The text sits on a faint surface that takes whatever height the pill
    // has beyond the card's own: a short text leaves room inside its area
    // rather than a bare band under the buttons, and the buttons keep their
    // place at the bottom however long the text is. The text keeps the
    // card's 16 px inset.
    auto* transcriptArea = new VLTintedPanel(VLColor::withOpacity(VLColor::textPrimary(), 0.05),
                                             VLRadius::smallTile, card_);
    transcriptArea->setObjectName(QStringLiteral("transcriptArea"));
    auto* areaLayout = new QVBoxLayout(transcriptArea);
    areaLayout->setContentsMargins(transcriptAreaPadding, transcriptAreaPadding,
                                   transcriptAreaPadding, transcriptAreaPadding);
    areaLayout->addWidget(transcript_);
    areaLayout->addStretch(1);
    transcript_->setParent(transcriptArea);
    auto* transcriptRow = new QHBoxLayout;
    // The row's margin and the surface's padding add up to the card's inset: 10 outside plus 6
    // inside makes 16.
    transcriptRow->setContentsMargins(16 - transcriptAreaPadding, 0, 16 - transcriptAreaPadding, 0);
    transcriptRow->addWidget(transcriptArea);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 16, 0);
    actions->setSpacing(8);
    actions->addWidget(copy_);
    actions->addWidget(insert_);
    // The stretch takes the spare width, which keeps the two buttons together at the leading edge.
    actions->addStretch(1);

    auto* column = new QVBoxLayout(card_);
    // No top margin here, since the header brings its own 8 pixels; the bottom one keeps the
    // buttons off the card's edge.
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    column->addLayout(header);
    // The only row with a stretch factor, so extra height goes to it and not to the header or the
    // buttons.
    column->addLayout(transcriptRow, 1);
    column->addLayout(actions);

    // The first widget added to a stacked layout becomes the current one, so the status row is in
    // front until the first update.
    forms_->addWidget(empty_);
    forms_->addWidget(card_);
}

void RecordingPillCompleteContent::update(const QString& label, const QString& lastTranscription,
                                          const std::optional<QString>& clipboardNote,
                                          const std::optional<QString>& interruptionNote) {
    // A clipboard note decides the mark even when an interruption note is present too; the check
    // mark needs both to be absent.
    if (clipboardNote) {
        mark_->setPixmap(SymbolIcon::pixmap(QStringLiteral("doc.on.clipboard"), VLColor::warning(),
                                            12, devicePixelRatioF()));
    } else if (interruptionNote) {
        mark_->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                            VLColor::warning(), 12, devicePixelRatioF()));
    } else {
        mark_->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"),
                                            VLColor::success(), 12, devicePixelRatioF()));
    }
    const std::optional<QString> note =
        MicrophoneLossNote::besideClipboardNote(interruptionNote, clipboardNote);
    // An interruption note raises the limit from 3 lines to 6, whether or not a clipboard note
    // accompanies it.
    note_->setLineLimit(interruptionNote ? clipboardNoteLineLimit + interruptionNoteLineLimit
                                         : clipboardNoteLineLimit);
    note_->setFullText(note.value_or(QString()));
    // Visibility depends on whether there is a note, not on its text. Hiding it returns the width
    // to the header's gap.
    note_->setVisible(note.has_value());
    // Both forms are filled on every call, whichever is shown, so neither keeps texts from an
    // earlier dictation.
    empty_->setTexts(label, QStringLiteral("No speech detected"));
    transcript_->setFullText(lastTranscription);
    // A null or empty transcription selects the status row. Nothing is trimmed, so text made only
    // of spaces still brings up the card.
    forms_->setCurrentWidget(lastTranscription.isEmpty() ? static_cast<QWidget*>(empty_) : card_);
}

bool RecordingPillCompleteContent::showsCard() const {
    // Asks the layout instead of keeping a flag, so the answer matches the form last selected; it
    // is false before the first update.
    return forms_->currentWidget() == card_;
}

} // namespace velmora
