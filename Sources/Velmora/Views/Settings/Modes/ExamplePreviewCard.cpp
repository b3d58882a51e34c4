/*
 * Lays out one input and output pair as two captioned texts with a divider between them. The
 * constructor does all the work, with one helper for the captions and one for the texts, so that
 * both halves look alike.
 */
#include "ExamplePreviewCard.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"

#include <QVBoxLayout>

namespace velmora {
namespace {

VLLabel* caption(const QString& text, QWidget* parent) {
    auto* label =
        new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), parent);
    // Both captions of a card carry this same object name, so a lookup by name has to tell them
    // apart by their text or order.
    label->setObjectName(QStringLiteral("examplePreviewCaption"));
    return label;
}

VLLabel* exampleText(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label =
        new VLLabel(text, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // A label's text cannot be selected by default; these flags allow it with the mouse and the
    // keys without making the text editable.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// The texts are taken from the example once and the example is not kept, so the card does not
// follow later changes to it. The labels are children of the card, which deletes them.
ExamplePreviewCard::ExamplePreviewCard(const ModeExample& example, QWidget* parent)
    : VLTintedPanel(VLColor::surfaceElevated(), VLRadius::tile, parent) {
    setObjectName(QStringLiteral("examplePreviewCard"));
    setBorder(VLColor::surfaceRaised());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::small);
    column->addWidget(caption(QStringLiteral("Input"), this));
    input_ = exampleText(example.input, QStringLiteral("examplePreviewInput"), this);
    column->addWidget(input_);
    column->addWidget(new SDivider(this));
    column->addWidget(caption(QStringLiteral("Output"), this));
    output_ = exampleText(example.output, QStringLiteral("examplePreviewOutput"), this);
    column->addWidget(output_);
}

} // namespace velmora
