#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace velmora {

// The one application style sheet, generated from the tokens: windows,
// menus, tooltips, inputs, scroll bars and the bordered buttons (a checked
// bordered button, as in a segmented choice, takes the brand fill). Views pick
// a button look through the classes below instead of writing style rules.
class VLStyleSheet {
public:
    enum class ControlSize { mini, small, regular };
    // tinted: the brand colour; warning: a destructive action in amber;
    // error: an action that undoes the user's choices, in the error colour.
    enum class Tint { plain, tinted, warning, error };

    VLStyleSheet() = delete;

    static QString build();
    // The keyboard-focus ring drawn around focused controls.
    static QColor focusRingColor();

    // Gives a button the bordered look at a control size, plain or tinted
    // with the brand colour. Re-polishes the widget so a change takes
    // effect at once.
    static void applyBorderedButton(QWidget& button, ControlSize size = ControlSize::regular,
                                    Tint tint = Tint::plain);
    // Gives a button the prominent look: filled with the brand colour, for
    // the one action a group leads with.
    static void applyProminentButton(QWidget& button, ControlSize size = ControlSize::regular);

    // Dynamic property names the sheet's button classes match.
    static constexpr const char* buttonProperty = "vlButton";
    static constexpr const char* controlSizeProperty = "vlControlSize";
    static constexpr const char* tintProperty = "vlTint";
};

} // namespace velmora
