/*
 * Generates the application's style sheet by writing Qt rules with {name} placeholders and then
 * putting the token values in their place. build() joins its template to the output of
 * focusRules() first, so a single fill() resolves both. The apply functions write no rules: they
 * set dynamic properties that the selectors match. The strings from controlSizeName() and
 * tintName() and the property names therefore have to change together with the selectors in
 * build() and focusRules().
 */
#include "VLStyleSheet.h"

#include "VLColor.h"
#include "VLRadius.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace velmora {
namespace {

// "#aarrggbb": one token for Qt's style sheet parser, where rgba() is a
// dozen, and Qt keeps the tokens of the largest sheet it parsed for the
// program's life.
QString css(const QColor& color) {
    // Alpha comes first: red with an alpha of 128 becomes "#80ff0000".
    return color.name(QColor::HexArgb);
}

// Whole values print without a decimal part, so 4.0 gives "4px" and 4.5 would give "4.5px".
QString px(double value) {
    return QString::number(value) + QStringLiteral("px");
}

// The names are the values the vlControlSize selectors compare with. No selector asks for
// "regular", so a regular button simply keeps the padding and font size of its kind's base rule.
QString controlSizeName(VLStyleSheet::ControlSize size) {
    switch (size) {
    case VLStyleSheet::ControlSize::mini:
        return QStringLiteral("mini");
    case VLStyleSheet::ControlSize::small:
        return QStringLiteral("small");
    case VLStyleSheet::ControlSize::regular:
        break;
    }
    return QStringLiteral("regular");
}

// The names are the values the vlTint selectors compare with; "plain" has no rule of its own and
// leaves the bordered look as it is.
QString tintName(VLStyleSheet::Tint tint) {
    switch (tint) {
    case VLStyleSheet::Tint::tinted:
        return QStringLiteral("tinted");
    case VLStyleSheet::Tint::warning:
        return QStringLiteral("warning");
    case VLStyleSheet::Tint::error:
        return QStringLiteral("error");
    case VLStyleSheet::Tint::plain:
        break;
    }
    return QStringLiteral("plain");
}

// Replaces each {name} in `rules` with its value.
QString fill(QString rules, const QList<std::pair<QString, QString>>& values) {
    // The braces are part of the searched text, so {surface} does not match inside {surfaceRaised}
    // and the order of `values` does not matter. The braces of the rule blocks stay, as they never
    // directly enclose a listed name. A placeholder without an entry in `values` would remain in
    // the sheet as it is written.
    for (const auto& [name, value] : values) {
        rules.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    }
    return rules;
}

// The keyboard focus: a 2 px ring in the primary text colour around every
// design-system button (the padding one pixel smaller on each side, so the
// button keeps its size as focus moves) and every list. Controls that paint
// themselves get theirs from VLFocusRing.
QString focusRules() {
    // The padding a control size has without focus, and the extra selector that picks that size.
    struct Size {
        const char* selector;
        int vertical;
        int horizontal;
    };
    // These paddings repeat the ones in build()'s button rules; if only one side changes, a button
    // changes size as it gains focus. The first entry has no size selector, so its rule matches
    // small and mini buttons too. Their own rules carry one more attribute, which makes them more
    // specific, so they win.
    const Size sizes[] = {
        {"", VLSpacing::xSmall, VLSpacing::medium},
        {"[vlControlSize=\"small\"]", VLSpacing::xxSmall, VLSpacing::small},
        {"[vlControlSize=\"mini\"]", VLSpacing::hairline, VLSpacing::xSmall},
    };
    QString rules;
    for (const char* kind : {"bordered", "prominent"}) {
        for (const Size& size : sizes) {
            // Border and padding keep the same sum: a regular button has 1 + 4 = 5 px above its
            // text without focus and 2 + 3 = 5 px with it, a mini one 1 + 1 and 2 + 0. The max()
            // keeps a padding from going below zero. arg() fills only the numbered markers, and
            // {focusRing} waits for fill() in build().
            rules +=
                QStringLiteral("QPushButton[vlButton=\"%1\"]%2:focus { border: 2px solid "
                               "{focusRing}; padding: %3 %4; }\n")
                    .arg(QLatin1StringView(kind), QLatin1StringView(size.selector),
                         px(std::max(0, size.vertical - 1)), px(std::max(0, size.horizontal - 1)));
        }
    }
    // The bordered menu buttons ("Export…") come in the regular size only.
    rules += QStringLiteral("QToolButton[vlButton=\"bordered\"]:focus { border: 2px solid "
                            "{focusRing}; padding: %1 %2; }\n")
                 .arg(px(VLSpacing::xSmall - 1), px(VLSpacing::medium - 1));
    rules += QStringLiteral("QAbstractItemView:focus { border: 2px solid {focusRing}; }\n");
    return rules;
}

} // namespace

// build() takes the value of {focusRing} from here, so a control that paints its own ring matches
// the sheet by using this colour.
QColor VLStyleSheet::focusRingColor() {
    return VLColor::textPrimary();
}

QString VLStyleSheet::build() {
    // The template is created once, while its placeholders are filled on each call. Between
    // equally specific selectors the later rule wins, so the order matters: a pressed button is
    // usually hovered too, hence :pressed stands after :hover, and :disabled after both. An
    // attribute weighs as much as a state, so the tinted rule, coming later, beats the general
    // bordered :hover rule and needs a :hover rule of its own.
    static const QString rules = QStringLiteral(R"(
QMainWindow, QDialog { background: {backgroundDark}; color: {textPrimary}; }
QToolTip { background: {surfaceRaised}; color: {textPrimary}; border: 1px solid {pillBorder};
  border-radius: {tagRadius}; padding: {xSmall} {small}; }
QMenu { background: {surfaceElevated}; color: {textPrimary}; border: 1px solid {surfaceRaised};
  border-radius: {tagRadius}; padding: {xSmall}; }
QMenu::item { padding: {xSmall} {large} {xSmall} {medium}; border-radius: {tagRadius}; }
QMenu::item:selected { background: {surfaceRaised}; }
QMenu::item:disabled { color: {textTertiary}; }
QMenu::separator { height: 1px; background: {surfaceRaised}; margin: {xSmall} {small}; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: {surface}; color: {textPrimary}; border: 1px solid {surfaceRaised};
  border-radius: {tagRadius}; padding: {xxSmall} {xSmall};
  selection-background-color: {secondary}; selection-color: {textOnColor}; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus { border: 1px solid {primary}; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled {
  color: {textTertiary}; }
QComboBox QAbstractItemView { background: {surfaceElevated}; color: {textPrimary};
  selection-background-color: {surfaceRaised}; border: 1px solid {surfaceRaised}; }
QScrollBar:vertical { background: transparent; width: {small}; margin: {xxSmall}; }
QScrollBar:horizontal { background: transparent; height: {small}; margin: {xxSmall}; }
QScrollBar::handle { background: {surfaceRaised}; border-radius: {scrollRadius}; }
QScrollBar::handle:vertical { min-height: {large}; }
QScrollBar::handle:horizontal { min-width: {large}; }
QScrollBar::handle:hover { background: {textTertiary}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QPushButton[vlButton="bordered"], QToolButton[vlButton="bordered"] {
  background: {surfaceElevated}; color: {textPrimary};
  border: 1px solid {surfaceRaised}; border-radius: {buttonRadius};
  padding: {xSmall} {medium}; font-size: {bodySize}; }
QPushButton[vlButton="bordered"]:hover, QToolButton[vlButton="bordered"]:hover {
  background: {surfaceRaised}; }
QPushButton[vlButton="bordered"]:pressed, QToolButton[vlButton="bordered"]:pressed {
  background: {surface}; }
QPushButton[vlButton="bordered"]:disabled, QToolButton[vlButton="bordered"]:disabled {
  color: {textTertiary}; }
QPushButton[vlButton="bordered"]:checked { background: {primary}; color: {backgroundDark};
  border-color: {primary}; }
QPushButton[vlButton="bordered"][vlControlSize="small"] { padding: {xxSmall} {small};
  font-size: {captionSize}; }
QPushButton[vlButton="bordered"][vlControlSize="mini"] { padding: {hairline} {xSmall};
  font-size: {tagSize}; }
QPushButton[vlButton="bordered"][vlTint="tinted"] { background: {tintedFill}; color: {accent};
  border: 1px solid {tintedBorder}; }
QPushButton[vlButton="bordered"][vlTint="tinted"]:hover { background: {tintedHover}; }
QPushButton[vlButton="bordered"][vlTint="warning"] { color: {warning}; }
QPushButton[vlButton="bordered"][vlTint="error"] { color: {error}; }
QPushButton[vlButton="prominent"] { background: {primary}; color: {backgroundDark};
  border: 1px solid {primary}; border-radius: {buttonRadius};
  padding: {xSmall} {medium}; font-size: {bodySize}; font-weight: 600; }
QPushButton[vlButton="prominent"]:hover { background: {accent}; border-color: {accent}; }
QPushButton[vlButton="prominent"]:pressed { background: {secondary}; }
QPushButton[vlButton="prominent"]:disabled { background: {surfaceRaised}; color: {textTertiary}; }
QPushButton[vlButton="prominent"][vlControlSize="small"] { padding: {xxSmall} {small};
  font-size: {captionSize}; }
QPushButton[vlButton="prominent"][vlControlSize="mini"] { padding: {hairline} {xSmall};
  font-size: {tagSize}; }
QProgressBar { background: {surfaceRaised}; border: none; border-radius: {progressRadius};
  max-height: {xSmall}; min-height: {xSmall}; }
QProgressBar::chunk { background: {primary}; border-radius: {progressRadius}; }
)");
    // The focus rules have to come last. [vlButton]:focus is as specific as [vlButton]:checked and
    // as [vlButton][vlTint], so the ring replaces the borders of checked and tinted buttons only
    // because it stands after them. Some sizes are derived from tokens: buttonRadius is 4 + 2 = 6
    // px, progressRadius is 4 / 2 = 2 px, half the bar's height, and scrollRadius is 8 / 2 - 1 = 3
    // px.
    return fill(
        rules + focusRules(),
        {
            {QStringLiteral("focusRing"), css(focusRingColor())},
            {QStringLiteral("backgroundDark"), css(VLColor::backgroundDark())},
            {QStringLiteral("surfaceElevated"), css(VLColor::surfaceElevated())},
            {QStringLiteral("surfaceRaised"), css(VLColor::surfaceRaised())},
            {QStringLiteral("surface"), css(VLColor::surface())},
            {QStringLiteral("textPrimary"), css(VLColor::textPrimary())},
            {QStringLiteral("textTertiary"), css(VLColor::textTertiary())},
            {QStringLiteral("textOnColor"), css(VLColor::textOnColor())},
            {QStringLiteral("pillBorder"), css(VLColor::pillBorder())},
            {QStringLiteral("secondary"), css(VLColor::secondary())},
            {QStringLiteral("primary"), css(VLColor::primary())},
            {QStringLiteral("accent"), css(VLColor::accent())},
            {QStringLiteral("warning"), css(VLColor::warning())},
            {QStringLiteral("error"), css(VLColor::error())},
            {QStringLiteral("tintedFill"), css(VLColor::withOpacity(VLColor::primary(), 0.18))},
            {QStringLiteral("tintedHover"), css(VLColor::withOpacity(VLColor::primary(), 0.28))},
            {QStringLiteral("tintedBorder"), css(VLColor::withOpacity(VLColor::primary(), 0.4))},
            {QStringLiteral("tagRadius"), px(VLRadius::tag)},
            {QStringLiteral("buttonRadius"), px(VLRadius::tag + 2)},
            {QStringLiteral("progressRadius"), px(VLSpacing::xSmall / 2)},
            {QStringLiteral("scrollRadius"), px(VLSpacing::small / 2 - 1)},
            {QStringLiteral("hairline"), px(VLSpacing::hairline)},
            {QStringLiteral("xxSmall"), px(VLSpacing::xxSmall)},
            {QStringLiteral("xSmall"), px(VLSpacing::xSmall)},
            {QStringLiteral("small"), px(VLSpacing::small)},
            {QStringLiteral("medium"), px(VLSpacing::medium)},
            {QStringLiteral("large"), px(VLSpacing::large)},
            {QStringLiteral("tagSize"), px(VLTypeSize::tag)},
            {QStringLiteral("captionSize"), px(VLTypeSize::caption)},
            {QStringLiteral("bodySize"), px(VLTypeSize::body)},
        });
}

// The sheet has prominent rules for QPushButton only, so another kind of button gets no new look
// from this. A tint left over from applyBorderedButton() stays set but has no effect, as the tint
// selectors also ask for "bordered".
void VLStyleSheet::applyProminentButton(QWidget& button, ControlSize size) {
    button.setProperty(buttonProperty, QStringLiteral("prominent"));
    button.setProperty(controlSizeProperty, controlSizeName(size));
    // Qt matches property selectors when it polishes a widget and does not look again when a
    // dynamic property changes. The properties have to be set before this, or the old look would
    // stay.
    button.style()->unpolish(&button);
    button.style()->polish(&button);
}

// A QToolButton gets the bordered base look with its hover, pressed, disabled and focus rules. The
// size and tint selectors name QPushButton, so `size` and `tint` do not alter how a tool button
// looks.
void VLStyleSheet::applyBorderedButton(QWidget& button, ControlSize size, Tint tint) {
    button.setProperty(buttonProperty, QStringLiteral("bordered"));
    button.setProperty(controlSizeProperty, controlSizeName(size));
    // Written for a plain button as well, so a later call without a tint takes an earlier one
    // away.
    button.setProperty(tintProperty, tintName(tint));
    button.style()->unpolish(&button);
    button.style()->polish(&button);
}

} // namespace velmora
