/*
 * Shows one example of a mode and passes each edit on to its owner, keeping no copy beyond the
 * text in the fields. Typing goes out through access_.write, while reload fetches the texts
 * through access_.read when the card is made or renumbered. The handlers read position_ when they
 * run, so a renumbered card needs no new connections.
 */
#include "ModeExampleEditorCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace velmora {
namespace {

// A plain-text field as tall as its wrapped text, one line at least.
void growWithText(QTextEdit& field) {
    // The height is rounded up so the last line is not cut off. A document 40.2 high, with a line
    // spacing of 17 and margins of 2 in all, gives 41 + 2 = 43; a document lower than one line
    // counts as 17.
    const auto fit = [&field] {
        const int margins = 2 * field.frameWidth() + field.contentsMargins().top() +
                            field.contentsMargins().bottom();
        const int text = static_cast<int>(std::ceil(field.document()->size().height()));
        field.setFixedHeight(std::max(text, field.fontMetrics().lineSpacing()) + margins);
    };
    // The layout reports a new size after typing and also when a changed width wraps the text
    // differently. With the field as context, the connection ends when the field is destroyed.
    QObject::connect(field.document()->documentLayout(),
                     &QAbstractTextDocumentLayout::documentSizeChanged, &field, fit);
    // The signal only tells of changes, so the starting height has to be set here.
    fit();
}

} // namespace

ModeExampleEditorCard::ModeExampleEditorCard(qsizetype position, Access access, QWidget* parent,
                                             ContinuousClock& clock)
    : VLTintedPanel(VLColor::surfaceElevated(), VLRadius::tile, parent)
    , position_(position)
    , access_(std::move(access)) {
    setObjectName(QStringLiteral("modeExampleCard"));
    setBorder(VLColor::surfaceRaised());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::small);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    title_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this);
    title_->setObjectName(QStringLiteral("modeExampleTitle"));
    header->addWidget(title_);
    header->addStretch(1);
    remove_ = new VLInteractiveButton(QStringLiteral("Remove"), this, clock);
    remove_->setObjectName(QStringLiteral("modeExampleRemoveButton"));
    remove_->setFlat(true);
    remove_->setFont(VLFont::font(VLTypeSize::caption));
    remove_->setToolTip(QStringLiteral("Remove this example"));
    remove_->setAutoDefault(false);
    QPalette colors = remove_->palette();
    colors.setColor(QPalette::ButtonText, VLColor::error());
    remove_->setPalette(colors);
    header->addWidget(remove_);
    column->addLayout(header);

    input_ = makeField(ModeExampleField::input, QStringLiteral("Input example"));
    column->addWidget(input_);
    output_ = makeField(ModeExampleField::output, QStringLiteral("Expected output"));
    column->addWidget(output_);
    // Sets the title and fills both fields, so it can run only after all three have been made.
    reload();

    connect(remove_, &QPushButton::clicked, this, [this] { access_.remove(position_); });
}

void ModeExampleEditorCard::setPosition(qsizetype position) {
    // An unchanged position returns without reading the example again. When the first of three
    // examples is removed, the card at 1 can be told 0: its title becomes "Example 1" and it shows
    // the text now at 0.
    if (position == position_) {
        return;
    }
    position_ = position;
    reload();
}

QTextEdit& ModeExampleEditorCard::field(ModeExampleField field) const {
    return field == ModeExampleField::input ? *input_ : *output_;
}

QTextEdit* ModeExampleEditorCard::makeField(ModeExampleField field, const QString& placeholder) {
    auto* edit = new QTextEdit(this);
    edit->setObjectName(field == ModeExampleField::input ? QStringLiteral("modeExampleInput")
                                                         : QStringLiteral("modeExampleOutput"));
    // Pasted text loses its formatting, which toPlainText would not pass on to the owner anyway.
    edit->setAcceptRichText(false);
    edit->setTabChangesFocus(true);
    edit->setPlaceholderText(placeholder);
    edit->setFont(VLFont::font(VLTypeSize::body));
    // The field grows instead of scrolling. A bar that appeared would also narrow the text, wrap
    // it anew and change the height again.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes after the font is set, so the first height is measured with the right line spacing.
    growWithText(*edit);
    connect(edit, &QTextEdit::textChanged, this,
            [this, edit, field] { access_.write(position_, field, edit->toPlainText()); });
    return edit;
}

void ModeExampleEditorCard::reload() {
    // Positions count from 0 and titles from 1.
    title_->setText(QStringLiteral("Example %1").arg(position_ + 1));
    for (QTextEdit* edit : {input_, output_}) {
        const ModeExampleField field =
            edit == input_ ? ModeExampleField::input : ModeExampleField::output;
        const QString text = access_.read(position_, field);
        // Equal text is left alone, because setting it would lose the cursor position and the undo
        // history.
        if (edit->toPlainText() != text) {
            // Keeps the text just read from being written straight back to the owner. The height
            // still follows, since that signal comes from the document's layout and not from the
            // field.
            const QSignalBlocker quiet(edit);
            edit->setPlainText(text);
        }
    }
}

} // namespace velmora
