/*
 * Combines a masked line edit, status marks beside it and two warning lines below, which the owner
 * drives through setters. Control runs one way: typing leaves through edited, while the saved
 * mark, the refusal and the keyring warning change only when a caller sets them, and none of those
 * setters touches another's state. The getters read back from the widgets and the visibility
 * object, so no separate flag has to be kept in step.
 */
#include "ProviderKeyField.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int markSize = 12;

// parent must not be null, since its device pixel ratio decides the resolution of the pixmap. The
// name is kept as a property because a pixmap can't be asked which symbol it shows.
QLabel* symbol(const QString& objectName, const QString& name, const QColor& color,
               QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("symbolName", name);
    label->setPixmap(SymbolIcon::pixmap(name, color, markSize, parent->devicePixelRatioF()));
    label->setFixedSize(markSize, markSize);
    return label;
}

} // namespace

ProviderKeyField::ProviderKeyField(const QString& placeholder, const QString& accessibleName,
                                   ContinuousClock& clock, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    // Has no parent yet; column->addLayout below hands it to the column, which owns it from then
    // on.
    line_ = new QHBoxLayout;
    line_->setSpacing(VLSpacing::small);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("apiKeyField"));
    // Masked, and a masked field neither copies, cuts nor drags its text
    // out; its accessible value is the mask.
    field_->setEchoMode(QLineEdit::Password);
    field_->setDragEnabled(false);
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(accessibleName);
    field_->setFont(VLFont::font(VLTypeSize::headline));
    field_->setClearButtonEnabled(false);
    // The stretch gives the field all spare width, so the marks and any controls added later stay
    // at the end of the line.
    line_->addWidget(field_, 1);

    savedMark_ = symbol(QStringLiteral("savedMark"), QStringLiteral("checkmark.circle.fill"),
                        VLColor::success(), this);
    savedMark_->setAccessibleName(QStringLiteral("Saved"));
    line_->addWidget(savedMark_);
    savedMarkVisibility_ =
        new VLAnimatedVisibility(*savedMark_, VLTransition::opacity(), false, clock);
    refusedSymbol_ =
        symbol(QStringLiteral("refusedKeySymbol"), QStringLiteral("exclamationmark.triangle.fill"),
               VLColor::warning(), this);
    refusedSymbol_->setAccessibleName(refusedText);
    refusedSymbol_->hide();
    line_->addWidget(refusedSymbol_);
    column->addLayout(line_);

    refusedLine_ =
        new VLLabel(refusedText, VLFont::font(VLTypeSize::caption), VLColor::warning(), this);
    refusedLine_->setObjectName(QStringLiteral("refusedKeyText"));
    refusedLine_->setWordWrap(true);
    // An explicit hide keeps the line hidden when its parent is shown.
    refusedLine_->hide();
    column->addWidget(refusedLine_);

    keyringNotAnsweringLine_ = new VLLabel(
        keyringNotAnsweringText, VLFont::font(VLTypeSize::caption), VLColor::warning(), this);
    keyringNotAnsweringLine_->setObjectName(QStringLiteral("keyringNotAnsweringText"));
    keyringNotAnsweringLine_->setWordWrap(true);
    keyringNotAnsweringLine_->hide();
    column->addWidget(keyringNotAnsweringLine_);

    // textEdited, unlike textChanged, fires only for the user's changes, so text set by code is
    // not reported as typed.
    connect(field_, &QLineEdit::textEdited, this, &ProviderKeyField::edited);
}

void ProviderKeyField::setText(const QString& text) {
    // Equal text is left alone, because QLineEdit::setText would move the cursor to the end and
    // clear the undo history.
    if (field_->text() != text) {
        // Also holds back textChanged from anyone connected through lineEdit().
        const QSignalBlocker quiet(field_);
        field_->setText(text);
    }
}

QString ProviderKeyField::text() const {
    return field_->text();
}

void ProviderKeyField::setSavedMarkShown(bool shown) {
    if (shown != savedMarkVisibility_->isPresented()) {
        savedMarkVisibility_->setPresented(shown, VLAnimation::quick());
    }
}

bool ProviderKeyField::savedMarkShown() const {
    return savedMarkVisibility_->isPresented();
}

void ProviderKeyField::setRefused(bool refused) {
    refusedSymbol_->setVisible(refused);
    refusedLine_->setVisible(refused);
}

bool ProviderKeyField::refused() const {
    // isHidden reads the line's own flag; isVisible would also be false whenever a parent is not
    // shown.
    return !refusedLine_->isHidden();
}

void ProviderKeyField::setKeyringNotAnswering(bool notAnswering) {
    keyringNotAnsweringLine_->setVisible(notAnswering);
}

bool ProviderKeyField::keyringNotAnswering() const {
    return !keyringNotAnsweringLine_->isHidden();
}

} // namespace velmora
