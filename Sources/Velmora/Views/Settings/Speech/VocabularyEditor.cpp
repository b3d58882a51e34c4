/*
 * Lets the user review corrections the learner has picked up and edit the list of custom
 * replacements. Two sources feed it: the learner's pending corrections become cards, rebuilt when
 * the learner signals a change, and the replacements store becomes rows, reread after an entry is
 * added or a correction is kept. Both lists are redrawn by emptying their layout and filling it
 * again. That can happen while a button inside them is still handling its click, so removed
 * widgets are deleted later and click handlers hold their own copies of the data.
 */
#include "VocabularyEditor.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

VLLabel* captionLabel(const QString& text, const QColor& color) {
    return new VLLabel(text, VLFont::font(VLTypeSize::caption), color);
}

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Rendered at the owner's device pixel ratio so that the symbol stays sharp on high-density
// screens.
QLabel* arrowSymbol(const QWidget& owner) {
    auto* arrow = new QLabel;
    arrow->setPixmap(SymbolIcon::pixmap(QStringLiteral("arrow.right"), VLColor::textTertiary(),
                                        VLTypeSize::caption, owner.devicePixelRatioF()));
    arrow->setAccessibleName(QString());
    return arrow;
}

// Texts typed by the user are shown as typed, never read as rich text.
VLLabel* verbatimLabel(const QString& text, const QColor& color) {
    VLLabel* label = captionLabel(text, color);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// takeAt() hands over the item and returns null once the layout is empty, which ends the loop. It
// handles items that hold a widget directly; a nested layout would be deleted without its widgets,
// so cards and rows are added as single widgets.
void clearLayout(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget may be the sender of the signal being handled:
            // it leaves the tree now and is deleted afterwards.
            widget->hide();
            // Without a parent the old widget no longer turns up in searches of the editor's
            // children, even before it is deleted.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // A layout item does not own its widget, so this frees the item alone.
        delete item;
    }
}

} // namespace

// The build methods come first because they create the widgets and layouts that the loading calls
// fill. Signals are connected last, when each slot can find its members set. The learner is used
// by reference and has to outlive the editor's use of it, while the store is held by shared
// pointer.
VocabularyEditor::VocabularyEditor(std::shared_ptr<UserDefaultsStore> defaults,
                                   AutoVocabularyLearner& learner, ContinuousClock& clock,
                                   QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)), learner_(learner), clock_(clock) {
    setObjectName(QStringLiteral("vocabularyEditor"));
    QVBoxLayout* column = stack(this, VLSpacing::small);
    column->addWidget(buildCorrections());
    column->addWidget(buildList());
    column->addWidget(buildAddRow());
    loadReplacements();
    rebuildCards();
    updateAddButton();
    connectControls();
}

VocabularyEditor::~VocabularyEditor() = default;

// Heading, cards and divider share one widget, so rebuildCards() can hide the whole part with one
// call. The cards have a layout of their own, which can be emptied without losing the heading or
// the divider.
QWidget* VocabularyEditor::buildCorrections() {
    corrections_ = new QWidget;
    corrections_->setObjectName(QStringLiteral("learnedCorrections"));
    QVBoxLayout* part = stack(corrections_, VLSpacing::small);
    auto* heading =
        new VLLabel(QStringLiteral("Review learned corrections"),
                    VLFont::font(VLTypeSize::body, QFont::DemiBold), VLColor::textPrimary());
    part->addWidget(heading);
    auto* cards = new QWidget;
    cards_ = stack(cards, VLSpacing::small);
    part->addWidget(cards);
    part->addWidget(new SDivider);
    return corrections_;
}

QWidget* VocabularyEditor::buildList() {
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("replacementList"));
    rows_ = stack(list_, VLSpacing::xSmall);
    return list_;
}

QWidget* VocabularyEditor::buildAddRow() {
    // Makes a captioned input and returns both the edit, which the editor keeps, and the column,
    // which goes into the row. The caption also serves as placeholder and accessible name.
    auto field = [](const QString& caption, const char* objectName) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(objectName));
        edit->setPlaceholderText(caption);
        edit->setAccessibleName(caption);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::xxSmall);
        column->addWidget(captionLabel(caption, VLColor::textTertiary()));
        column->addWidget(edit);
        return std::pair{edit, column};
    };
    auto [heard, heardColumn] = field(QStringLiteral("Heard"), "heardField");
    auto [replacement, replacementColumn] =
        field(QStringLiteral("Replace with"), "replaceWithField");
    heard_ = heard;
    replacement_ = replacement;

    add_ = new QPushButton(QStringLiteral("Add"));
    add_->setObjectName(QStringLiteral("addReplacementButton"));
    // Inside a dialog a push button is auto-default unless told otherwise, and Return in a field
    // could then press it. Return in the heard field is meant to move the focus and no more.
    add_->setAutoDefault(false);
    VLStyleSheet::applyProminentButton(*add_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*add_);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("addReplacementRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    line->addLayout(heardColumn, 1);
    // The columns have a caption above the input, so the arrow and the button are aligned to the
    // bottom to sit level with the inputs.
    line->addWidget(arrowSymbol(*this), 0, Qt::AlignBottom);
    line->addLayout(replacementColumn, 1);
    line->addWidget(add_, 0, Qt::AlignBottom);
    return row;
}

void VocabularyEditor::connectControls() {
    connect(&learner_, &AutoVocabularyLearner::pendingCorrectionsChanged, this,
            &VocabularyEditor::rebuildCards);
    // Return in the heard field only moves on; nothing is saved.
    connect(heard_, &QLineEdit::returnPressed, this, [this] { replacement_->setFocus(); });
    // Return in the second field and a click on the button lead to the same method, so both add an
    // entry in the same way.
    connect(replacement_, &QLineEdit::returnPressed, this,
            &VocabularyEditor::addCurrentReplacement);
    connect(add_, &QPushButton::clicked, this, &VocabularyEditor::addCurrentReplacement);
    connect(heard_, &QLineEdit::textChanged, this, &VocabularyEditor::updateAddButton);
    connect(replacement_, &QLineEdit::textChanged, this, &VocabularyEditor::updateAddButton);
}

// The check for empty fields is needed although the button is disabled in that case, because
// Return in the replacement field gets here without the button.
void VocabularyEditor::addCurrentReplacement() {
    const QString heard = heard_->text();
    const QString replacement = replacement_->text();
    if (heard.isEmpty() || replacement.isEmpty()) {
        return;
    }
    CustomReplacementsStore(*defaults_).set(heard, replacement);
    // Rereads the store instead of appending, so the new entry appears at its sorted place.
    loadReplacements();
    // Clearing emits textChanged, which disables the add button again. The texts were copied
    // above, so nothing is lost, and the focus returns to the first field for the next pair.
    heard_->clear();
    replacement_->clear();
    heard_->setFocus();
}

void VocabularyEditor::loadReplacements() {
    replacements_ = CustomReplacementsStore(*defaults_).sortedEntries();
    rebuildRows();
}

// Drops the entry from the store and from the local list. Removing one entry leaves the others in
// order, so no reread is needed.
void VocabularyEditor::removeReplacement(const QString& heard) {
    CustomReplacementsStore(*defaults_).remove(heard);
    replacements_.removeIf(
        [&heard](const CustomReplacementsStore::Entry& entry) { return entry.heard == heard; });
    rebuildRows();
}

// Runs at construction and on each change the learner signals, which may come from within a card's
// own button click. It starts from scratch each time and so does not have to work out which cards
// changed.
void VocabularyEditor::rebuildCards() {
    clearLayout(*cards_);
    const QList<VocabularyCorrection> pending = learner_.pendingCorrections();
    for (const VocabularyCorrection& correction : pending) {
        auto* card = new VLTintedPanel(
            VLColor::withOpacity(VLColor::surfaceElevated(), cardOpacity), cardRadius);
        card->setObjectName(QStringLiteral("correctionCard"));
        // Ties the card to its correction by identifier, without parsing the text shown.
        card->setProperty("correctionID", correction.id());
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(VLSpacing::xxSmall);
        // The user's words are joined in rather than put through a placeholder pattern, so a "%1"
        // among them stays as it is. An original "teh" corrected to "the" reads: Replace "teh"
        // with "the".
        VLLabel* replace = verbatimLabel(QStringLiteral("Replace \"") + correction.original +
                                             QStringLiteral("\" with \"") + correction.corrected +
                                             QStringLiteral("\""),
                                         VLColor::textPrimary());
        replace->setObjectName(QStringLiteral("correctionText"));
        replace->setWordWrap(true);
        VLLabel* seen =
            captionLabel(QStringLiteral("Seen %1x").arg(correction.count), VLColor::textTertiary());
        seen->setObjectName(QStringLiteral("correctionCount"));
        texts->addWidget(replace);
        texts->addWidget(seen);

        auto* keep = new QPushButton(QStringLiteral("Keep"));
        keep->setObjectName(QStringLiteral("keepCorrectionButton"));
        keep->setAutoDefault(false);
        VLStyleSheet::applyProminentButton(*keep, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*keep);
        auto* dismiss = new QPushButton(QStringLiteral("Dismiss"));
        dismiss->setObjectName(QStringLiteral("dismissCorrectionButton"));
        dismiss->setAutoDefault(false);
        VLStyleSheet::applyBorderedButton(*dismiss, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*dismiss);

        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(VLSpacing::small, VLSpacing::small, VLSpacing::small,
                                 VLSpacing::small);
        line->setSpacing(VLSpacing::small);
        line->addLayout(texts, 1);
        line->addWidget(keep, 0, Qt::AlignTop);
        line->addWidget(dismiss, 0, Qt::AlignTop);
        cards_->addWidget(card);
        // Added to a shown editor, a widget would otherwise appear only
        // after the next turn of the event loop.
        card->show();

        // The correction is captured by value, since the loop variable refers into a list that
        // ends with this method. The button may be detached by a rebuild during
        // confirmCorrection(), but its deletion is deferred, so the handler can still go on to
        // reload the replacements.
        connect(keep, &QPushButton::clicked, this, [this, correction] {
            learner_.confirmCorrection(correction);
            loadReplacements();
        });
        // Dismissing changes no replacement, so the rows are not reloaded. The card goes when the
        // learner's signal triggers a rebuild.
        connect(dismiss, &QPushButton::clicked, this,
                [this, correction] { learner_.dismissCorrection(correction); });
    }
    corrections_->setVisible(!pending.isEmpty());
}

// Draws replacements_ as it stands and does not read the store, so callers update that list first.
// An empty list gives a single placeholder label in place of rows.
void VocabularyEditor::rebuildRows() {
    clearLayout(*rows_);
    if (replacements_.isEmpty()) {
        VLLabel* empty =
            captionLabel(QStringLiteral("No custom replacements yet."), VLColor::textTertiary());
        empty->setObjectName(QStringLiteral("noReplacementsLabel"));
        rows_->addWidget(empty);
        empty->show();
        return;
    }
    for (const CustomReplacementsStore::Entry& entry : std::as_const(replacements_)) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("replacementRow"));
        row->setAccessibleName(entry.heard + QStringLiteral(", ") + entry.replacement);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, VLSpacing::xxSmall, 0, VLSpacing::xxSmall);
        line->setSpacing(VLSpacing::small);
        VLLabel* heard = verbatimLabel(entry.heard, VLColor::textPrimary());
        heard->setObjectName(QStringLiteral("heardText"));
        VLLabel* replacement = verbatimLabel(entry.replacement, VLColor::textSecondary());
        replacement->setObjectName(QStringLiteral("replacementText"));
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("deleteReplacementButton"));
        remove->setAutoRaise(true);
        remove->setIcon(
            SymbolIcon::icon(QStringLiteral("trash"), VLColor::error(), VLTypeSize::headline));
        remove->setAccessibleName(QStringLiteral("Delete"));
        VLPointerStyle::apply(*remove);
        line->addWidget(heard);
        line->addWidget(arrowSymbol(*this));
        line->addWidget(replacement);
        // The stretch takes up the spare width and pushes the delete button to the far end.
        line->addStretch(1);
        line->addWidget(remove);
        rows_->addWidget(row);
        row->show();
        // The handler needs its own copy, because the entry lives in replacements_, which is
        // changed by the very removal the click starts.
        const QString heardText = entry.heard;
        connect(remove, &QToolButton::clicked, this,
                [this, heardText] { removeReplacement(heardText); });
    }
}

// Applies the same condition as addCurrentReplacement(), so the button is enabled exactly when a
// click would store something.
void VocabularyEditor::updateAddButton() {
    add_->setEnabled(!heard_->text().isEmpty() && !replacement_->text().isEmpty());
}

} // namespace velmora
