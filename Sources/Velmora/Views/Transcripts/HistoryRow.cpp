/*
 * Shows one transcription record as a row: a text column at the left, and at the right either a
 * busy indicator or a bar of buttons. The constructor builds all parts from inputs_, and the
 * methods here later change only hovered_, from which visibility and background are worked out
 * again. Clicks and menu choices change no record here; they go out through the callbacks in
 * actions_, any of which may be empty. preferredHeight is computed from a record without building
 * a row, so its sums must stay in step with the layout built here.
 */
#include "HistoryRow.h"

#include "TranscriptExportActions.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLButtonText.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Library/Presentation/HistoryRecordPresentation.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspacePresentation.h"
#include "VelmoraCore/Presentation/FailedRecordMessage.h"
#include "VelmoraCore/Support/CountedNoun.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int symbolSize = VLTypeSize::caption;
constexpr int badgeSymbolSize = VLTypeSize::tag;
// Room the trailing area takes beside the preview, at most.
constexpr int trailingAllowance = 120;

// The library list holds only the start of a long text: its preview ends
// in an ellipsis, as the text goes on.
HistoryRecordPresentation::RecordFields fieldsOf(const TranscriptionRecord& record) {
    // Preview, accessible name and height all take their text from here, so the added ellipsis is
    // counted when the width is measured: "Hello" marked as abbreviated becomes "Hello" plus one
    // character. The stored record is left as it is.
    return {record.isTextAbbreviated ? record.text + u'\u2026' : record.text, record.qualityState(),
            record.audioFileIdentifier};
}

// Used both for the drawn preview and for measuring in preferredHeight; a different font in one of
// them would make the computed height wrong.
QFont previewFont() {
    return VLFont::font(VLTypeSize::body);
}

// Shared by the metadata line, the revision line and preferredHeight, for the same reason.
QFont metadataFont() {
    return VLFont::font(VLTypeSize::caption);
}

VLLabel* dot(QWidget* parent) {
    auto* separator =
        new VLLabel(QStringLiteral("\u00B7"), QFont(), VLColor::textTertiary(), parent);
    separator->setObjectName(QStringLiteral("metadataSeparator"));
    return separator;
}

QLabel* symbolImage(const QString& name, const QColor& color, QWidget* parent) {
    auto* image = new QLabel(parent);
    image->setObjectName(QStringLiteral("metadataSymbol_") + name);
    // Drawn for the parent's pixel ratio, as the new label has not been laid out or shown yet.
    image->setPixmap(SymbolIcon::pixmap(name, color, badgeSymbolSize, parent->devicePixelRatioF()));
    return image;
}

VLInteractiveButton* iconButton(const QString& objectName, const QString& symbol,
                                const QColor& color, const QString& accessibleName,
                                const QString& tooltip, QWidget* parent, ContinuousClock& clock) {
    auto* button = new VLInteractiveButton(parent, clock);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIcon(SymbolIcon::icon(symbol, color, symbolSize));
    // Stored as a dynamic property, so the symbol's name can be read back from the button.
    button->setProperty("symbolName", symbol);
    button->setAccessibleName(accessibleName);
    button->setToolTip(tooltip);
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace

// The order of the steps matters: background_ is the parent of everything the build methods
// create, and the two update calls at the end use retranscribing_, actionBar_ and background_.
HistoryRow::HistoryRow(Inputs inputs, Actions actions, const LocalizedDateFormatter& dates,
                       ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("historyRow"));
    setProperty("recordID", inputs_.record.id.toString(QUuid::WithoutBraces));
    setAccessibleName(HistoryWorkspacePresentation::rowAccessibleName(
        HistoryRecordPresentation::previewText(fieldsOf(inputs_.record))));
    setAccessibleDescription(HistoryWorkspacePresentation::rowAccessibleHint(inputs_.record));
    setAttribute(Qt::WA_Hover);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    background_ = new VLTintedPanel(Qt::transparent, VLRadius::tile, this);
    background_->setObjectName(QStringLiteral("historyRowHighlight"));
    outer->addWidget(background_);
    auto* row = new QHBoxLayout(background_);
    row->setContentsMargins(horizontalPadding, VLSpacing::medium, horizontalPadding,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::medium);
    // The stretch of 1 gives the text column all width the trailing widgets leave. Those are
    // hidden or shown as a whole, and a hidden one takes no room in the layout, so the text can
    // widen and narrow with the pointer.
    row->addWidget(buildTextColumn(dates), 1, Qt::AlignTop);
    retranscribing_ = buildRetranscribingIndicator();
    actionBar_ = buildActionBar(clock);
    row->addWidget(retranscribing_, 0, Qt::AlignTop);
    row->addWidget(actionBar_, 0, Qt::AlignTop);
    updateTrailingArea();
    updateBackground();
}

HistoryRow::~HistoryRow() = default;

QWidget* HistoryRow::buildTextColumn(const LocalizedDateFormatter& dates) {
    auto* column = new QWidget(background_);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);

    const bool retryable = isRetryableFailure();
    // Two lines at most, the second ending in an ellipsis when the text goes on.
    auto* preview = new VLTruncatedText(
        previewFont(), retryable ? VLColor::warning() : VLColor::textPrimary(), 2, column);
    preview->setFullText(HistoryRecordPresentation::previewText(fieldsOf(inputs_.record)));
    preview->setObjectName(QStringLiteral("historyRowPreview"));
    // Mouse events pass through the preview to what lies beneath it, so that a click on the text
    // can still select the row.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(preview);
    lines->addWidget(buildMetadataLine(dates));

    // buildRevisionLine relies on this check; preferredHeight makes the same one to add the height
    // of the extra line.
    if (inputs_.record.revisionSummary) {
        lines->addWidget(buildRevisionLine(column));
    }
    return column;
}

// Must only be called when the record has a revisionSummary, which is dereferenced when there is
// no failure. The text and the look are chosen separately: a failure's message replaces the
// summary, while symbol and colour follow isRetryableFailure. A failure that is not retryable thus
// shows its message in the accent colour.
QWidget* HistoryRow::buildRevisionLine(QWidget* parent) {
    const bool retryable = isRetryableFailure();
    const std::optional<RecordingFailure> failure = FailedRecordMessage::failure(inputs_.record);
    auto* line = new QWidget(parent);
    auto* items = new QHBoxLayout(line);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(VLSpacing::small);
    auto* revision = new VLSymbolLabel(metadataFont(), line);
    revision->setObjectName(QStringLiteral("historyRowRevision"));
    revision->setElided(true);
    revision->setContent(retryable ? QStringLiteral("exclamationmark.triangle")
                                   : QStringLiteral("arrow.trianglehead.2.clockwise"),
                         failure ? failure->message() : *inputs_.record.revisionSummary,
                         retryable ? VLColor::warning() : VLColor::accent());
    items->addWidget(revision, 0);
    // The button needs both a failure and a recovery action for it; if either is absent, the line
    // holds the text alone.
    if (const std::optional<RecordingRecoveryAction> action =
            failure ? failure->recoveryAction() : std::nullopt) {
        auto* recovery = new QPushButton(VLButtonText::literal(action->title), line);
        recovery->setObjectName(QStringLiteral("historyRowRecoveryButton"));
        recovery->setFlat(true);
        recovery->setFont(metadataFont());
        // The same expression stands in preferredHeight for this line. A taller button here would
        // no longer fit the height computed there.
        recovery->setFixedHeight(
            std::max(QFontMetrics(metadataFont()).height(), VLTypeSize::title));
        // Reversing the direction puts the arrow after the title; a button otherwise draws its
        // icon first.
        recovery->setLayoutDirection(Qt::RightToLeft);
        recovery->setIcon(
            SymbolIcon::icon(QStringLiteral("arrow.right"), VLColor::primary(), badgeSymbolSize));
        QPalette palette = recovery->palette();
        palette.setColor(QPalette::ButtonText, VLColor::primary());
        recovery->setPalette(palette);
        VLPointerStyle::apply(*recovery);
        // The action is copied into the handler, because the optional it comes from ends with this
        // block, long before a click.
        connect(recovery, &QPushButton::clicked, this, [this, action = *action] {
            if (actions_.onRecoveryAction) {
                actions_.onRecoveryAction(action);
            }
        });
        items->addWidget(recovery, 0);
    }
    items->addStretch(1);
    return line;
}

// Each optional text brings its own separator in front, so a missing one leaves no doubled dot. A
// record without language, mode or badges reads date, dot, backend, dot, word count. Fields that
// are always shown come without a condition.
QWidget* HistoryRow::buildMetadataLine(const LocalizedDateFormatter& dates) {
    const TranscriptionRecord& record = inputs_.record;
    auto* line = new QWidget(background_);
    line->setObjectName(QStringLiteral("historyRowMetadata"));
    auto* items = new QHBoxLayout(line);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(VLSpacing::small);
    const auto text = [&](const QString& value, const QColor& color) {
        auto* label = new VLLabel(value, metadataFont(), color, line);
        label->setObjectName(QStringLiteral("metadataItem"));
        items->addWidget(label);
    };
    text(dates.abbreviatedDateShortTime(record.createdAt), VLColor::textTertiary());
    items->addWidget(dot(line));
    text(displayedStoredBackend(record.backend), VLColor::primary());
    if (record.language) {
        items->addWidget(dot(line));
        text(record.language->toUpper(), VLColor::textTertiary());
    }
    items->addWidget(dot(line));
    text(countedNoun(record.wordCount, u"word", u"words"), VLColor::textTertiary());
    if (const std::optional<QString> mode =
            HistoryRecordPresentation::modeBadgeText(record.modeName, record.isAIEnhanced)) {
        items->addWidget(dot(line));
        text(*mode, VLColor::secondary());
    }
    // The symbols for enhancement, favourite and audio follow without dots, set apart by the
    // layout's spacing alone.
    if (record.isAIEnhanced) {
        items->addWidget(symbolImage(QStringLiteral("sparkles"), VLColor::accent(), line));
    }
    if (record.isFavorite) {
        items->addWidget(symbolImage(QStringLiteral("star.fill"), VLColor::warning(), line));
    }
    if (inputs_.canPlayAudio) {
        items->addWidget(
            symbolImage(QStringLiteral("speaker.wave.2.fill"), VLColor::textTertiary(), line));
    }
    // Used for the failure and the quality badge, which are tested independently, so a record can
    // show both, each after its own dot.
    const auto badge = [&](const QString& symbol, const QString& value) {
        items->addWidget(dot(line));
        auto* label = new VLSymbolLabel(metadataFont(), line);
        label->setObjectName(QStringLiteral("metadataBadge"));
        label->setContent(symbol, value, VLColor::warning());
        items->addWidget(label);
    };
    if (const std::optional<QString> failure =
            HistoryRecordPresentation::failureBadgeText(fieldsOf(record))) {
        badge(QStringLiteral("arrow.trianglehead.2.clockwise"), *failure);
    }
    if (const std::optional<HistoryRecordPresentation::Badge> quality =
            HistoryRecordPresentation::qualityBadge(record.qualityState())) {
        badge(quality->symbol, quality->text);
    }
    items->addStretch(1);
    return line;
}

QWidget* HistoryRow::buildRetranscribingIndicator() {
    auto* group = new QWidget(background_);
    group->setObjectName(QStringLiteral("historyRowRetranscribing"));
    group->setAccessibleName(QStringLiteral("Retranscribing audio"));
    auto* items = new QHBoxLayout(group);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(VLSpacing::xSmall);
    auto* spinner = new QProgressBar(group);
    // A range from 0 to 0 puts QProgressBar into its busy mode, which shows movement and no
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(VLSpacing::large + VLSpacing::small, VLSpacing::xSmall);
    items->addWidget(spinner, 0, Qt::AlignVCenter);
    items->addWidget(new VLLabel(QStringLiteral("Retranscribing\u2026"), metadataFont(),
                                 VLColor::textSecondary(), group));
    return group;
}

QWidget* HistoryRow::buildActionBar(ContinuousClock& clock) {
    auto* bar = new QWidget(background_);
    bar->setObjectName(QStringLiteral("historyRowActionBar"));
    auto* items = new QHBoxLayout(bar);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(VLSpacing::small);
    // The handler keeps its own copy of the action and runs it through call, so a button whose
    // callback is empty can be clicked without effect.
    const auto connectButton = [this](QPushButton* button, std::function<void()> action) {
        connect(button, &QPushButton::clicked, this,
                [this, action = std::move(action)] { call(action); });
    };
    // Retry takes the place of copy. A failed record with two targets gets a retry menu with two
    // entries; with no targets it falls to the branch below and gets a copy button if it has text.
    // A record with neither gets no button from this part.
    const bool offersRetry = isRetryableFailure() && !inputs_.retranscriptionTargets.isEmpty();
    if (offersRetry) {
        auto* retry = new QToolButton(bar);
        retry->setObjectName(QStringLiteral("historyRowRetryMenu"));
        retry->setText(QStringLiteral("Retry"));
        retry->setIcon(SymbolIcon::icon(QStringLiteral("arrow.trianglehead.2.clockwise"),
                                        VLColor::warning(), symbolSize));
        retry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        retry->setAutoRaise(true);
        // The button has no action of its own, so a press opens the menu at once.
        retry->setPopupMode(QToolButton::InstantPopup);
        retry->setAccessibleName(QStringLiteral("Retry transcription"));
        retry->setToolTip(QStringLiteral("Retry transcription using saved audio"));
        retry->setEnabled(!inputs_.isRetranscribing);
        auto* menu = new QMenu(retry);
        for (const HistoryRetranscriptionTarget& target : inputs_.retranscriptionTargets) {
            // The target is captured by value, since the loop's reference does not outlive the
            // loop body. The callback is looked up in actions_ when the entry is chosen.
            menu->addAction(target.displayName(), this, [this, target] {
                if (actions_.onRetranscribe) {
                    actions_.onRetranscribe(target);
                }
            });
        }
        retry->setMenu(menu);
        VLPointerStyle::apply(*retry);
        items->addWidget(retry);
        // Only the retry branch offers this as a button; for other records with audio, the context
        // menu has the same command.
        if (inputs_.canPlayAudio) {
            auto* reveal = iconButton(
                QStringLiteral("historyRowRevealButton"), QStringLiteral("folder"),
                VLColor::textTertiary(), QStringLiteral("Show retained audio in the file manager"),
                QStringLiteral("Show retained audio in the file manager"), bar, clock);
            connectButton(reveal, actions_.onRevealAudio);
            items->addWidget(reveal);
        }
    } else if (hasText()) {
        auto* copy =
            iconButton(QStringLiteral("historyRowCopyButton"), QStringLiteral("doc.on.doc"),
                       VLColor::primary(), QStringLiteral("Copy transcription"),
                       QStringLiteral("Copy to clipboard"), bar, clock);
        connectButton(copy, actions_.onCopy);
        items->addWidget(copy);
    }
    // Outside the branches above, so playback joins whichever buttons they added. A retryable
    // failure with targets and playable audio ends up with three: retry, reveal and play.
    if (inputs_.canPlayAudio) {
        // Both forms share one object name and one callback, onTogglePlayback; only symbol and
        // wording tell whether a click starts or stops.
        auto* play = inputs_.isPlaying
                         ? iconButton(QStringLiteral("historyRowPlaybackButton"),
                                      QStringLiteral("stop.fill"), VLColor::textTertiary(),
                                      QStringLiteral("Stop playback"),
                                      QStringLiteral("Stop playback"), bar, clock)
                         : iconButton(QStringLiteral("historyRowPlaybackButton"),
                                      QStringLiteral("play.fill"), VLColor::textTertiary(),
                                      QStringLiteral("Play retained audio"),
                                      QStringLiteral("Play audio"), bar, clock);
        connectButton(play, actions_.onTogglePlayback);
        items->addWidget(play);
    }
    return bar;
}

// Retranscribing outranks the rest: a row that is hovered and selected still hides its buttons
// while that runs, so bar and indicator are never both wanted. Without it, either hover or
// selection is enough.
bool HistoryRow::showsActionBar() const {
    return !inputs_.isRetranscribing && (hovered_ || inputs_.isSelected);
}

void HistoryRow::updateTrailingArea() {
    retranscribing_->setVisible(inputs_.isRetranscribing);
    actionBar_->setVisible(showsActionBar());
}

// Selection is tested first, so a selected row keeps its tint when the pointer enters, and
// hovering changes only unselected rows.
void HistoryRow::updateBackground() {
    if (inputs_.isSelected) {
        background_->setFill(VLColor::withOpacity(VLColor::primary(), 0.05));
    } else if (hovered_) {
        background_->setFill(VLColor::surfaceElevated());
    } else {
        background_->setFill(Qt::transparent);
    }
}

// Builds a new menu on each call, so its entries match the inputs at that moment. The menu has no
// parent and belongs to the caller. The row is the context object of the entries' handlers, so Qt
// drops those connections if the row is destroyed first.
std::unique_ptr<QMenu> HistoryRow::contextMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("historyRowContextMenu"));
    const auto icon = [](const QString& symbol) {
        return SymbolIcon::icon(symbol, VLColor::textPrimary(), VLTypeSize::body);
    };
    const auto add = [&](QMenu& into, const QString& symbol, const QString& title,
                         std::function<void()> action) {
        return into.addAction(icon(symbol), title, this,
                              [this, action = std::move(action)] { call(action); });
    };
    // A disabled first entry serves as a heading: it can be read but not chosen.
    menu->addAction(HistoryWorkspacePresentation::rowContextSummary(inputs_.record))
        ->setEnabled(false);
    menu->addSeparator();
    add(*menu, QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("View Transcript"),
        actions_.onView);
    // Copy, export and edit need text; viewing, the favourite toggle and deletion are offered for
    // every record, even one holding only spaces.
    if (hasText()) {
        add(*menu, QStringLiteral("doc.on.doc"), QStringLiteral("Copy Transcription"),
            actions_.onCopy);
        QMenu* exports = menu->addMenu(icon(QStringLiteral("square.and.arrow.up")),
                                       QStringLiteral("Export\u2026"));
        addTranscriptExportActions(*exports, *this, [this](TranscriptExportFormat format) {
            if (actions_.onExport) {
                actions_.onExport(format);
            }
        });
        add(*menu, QStringLiteral("pencil"), QStringLiteral("Edit"), actions_.onEdit);
    }
    // Both entries run the same toggle; the record's current state decides only the symbol and
    // title.
    if (inputs_.record.isFavorite) {
        add(*menu, QStringLiteral("star.slash"), QStringLiteral("Remove from Favorites"),
            actions_.onToggleFavorite);
    } else {
        add(*menu, QStringLiteral("star"), QStringLiteral("Add to Favorites"),
            actions_.onToggleFavorite);
    }
    // Unlike the retry button, this does not ask for a failure: any record with at least one
    // target can be transcribed again. While a run is under way the submenu stays visible but
    // cannot be opened.
    if (!inputs_.retranscriptionTargets.isEmpty()) {
        menu->addSeparator();
        QMenu* targets = menu->addMenu(icon(QStringLiteral("arrow.trianglehead.2.clockwise")),
                                       QStringLiteral("Retranscribe"));
        targets->setEnabled(!inputs_.isRetranscribing);
        for (const HistoryRetranscriptionTarget& target : inputs_.retranscriptionTargets) {
            targets->addAction(target.displayName(), this, [this, target] {
                if (actions_.onRetranscribe) {
                    actions_.onRetranscribe(target);
                }
            });
        }
    }
    if (inputs_.canPlayAudio) {
        add(*menu, QStringLiteral("folder"), QStringLiteral("Show Audio in File Manager"),
            actions_.onRevealAudio);
    }
    menu->addSeparator();
    add(*menu, QStringLiteral("trash"), QStringLiteral("Delete"), actions_.onDelete);
    return menu;
}

// Measures the preview with previewAdvance; the overload below lets the caller supply the
// measuring function instead.
int HistoryRow::preferredHeight(const TranscriptionRecord& record, int width) {
    return preferredHeight(record, width, &HistoryRow::previewAdvance);
}

int HistoryRow::previewAdvance(const QString& preview) {
    return QFontMetrics(previewFont()).horizontalAdvance(preview);
}

// Adds up what the constructor lays out: the padding above and below, one or two preview lines, a
// gap and the metadata line. A record with a long preview and a revision summary comes to two
// preview lines, two gaps and two lines of metadata height. A change to margins, spacing or fonts
// in the build methods has to be repeated here.
int HistoryRow::preferredHeight(const TranscriptionRecord& record, int width,
                                const PreviewAdvance& advanceOf) {
    const QFontMetrics preview(previewFont());
    const QFontMetrics metadata(metadataFont());
    const QString text = HistoryRecordPresentation::previewText(fieldsOf(record));
    // The trailing allowance is taken off even when no buttons show, so the height does not depend
    // on hover. In a very narrow list the difference falls below zero, as at a width of 100, where
    // the allowance of 120 alone exceeds it; the lower bound then makes it 1.
    const int textWidth = std::max(1, width - 2 * horizontalPadding - trailingAllowance);
    // A line break means two lines however short the text is, and since the test stops there,
    // nothing is measured. Otherwise the text must be wider than the room: one that fits exactly
    // stays on a single line.
    const bool twoLines = text.contains(QLatin1Char('\n')) || advanceOf(text) > textWidth;
    int height = 2 * VLSpacing::medium + (twoLines ? 2 : 1) * preview.lineSpacing() +
                 VLSpacing::xxSmall + std::max(metadata.height(), VLTypeSize::title);
    if (record.revisionSummary) {
        height += VLSpacing::xxSmall + std::max(metadata.height(), VLTypeSize::title);
    }
    return height;
}

// hovered_ has to be set before the two updates, which both read it; leaveEvent does the same in
// reverse.
void HistoryRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    updateTrailingArea();
    updateBackground();
}

void HistoryRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    updateTrailingArea();
    updateBackground();
}

void HistoryRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts as a click only inside the row, so pressing, dragging off and letting go
    // selects nothing. Other buttons and releases outside go to the base class.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        call(actions_.onSelect);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HistoryRow::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = contextMenu();
    // exec returns once the menu has closed, so the local pointer keeps it alive for as long as it
    // is open.
    menu->exec(event->globalPos());
}

bool HistoryRow::hasText() const {
    // Looks at the stored text, not at the preview, and trims it first: a record of spaces and
    // line breaks counts as having none.
    return !inputs_.record.text.trimmed().isEmpty();
}

bool HistoryRow::isRetryableFailure() const {
    return HistoryRecordPresentation::isRetryableFailure(fieldsOf(inputs_.record));
}

// The one place where plain callbacks are checked for being empty; those that take an argument are
// checked where they are called.
void HistoryRow::call(const std::function<void()>& action) const {
    if (action) {
        action();
    }
}

} // namespace velmora
