#pragma once

#include "Velmora/Design/VLTintedPanel.h"

#include <QColor>
#include <QString>

namespace velmora {

class VLSymbolLabel;

// A full-width line of a meeting's detail that calls for attention: a
// symbol and a wrapping text in one colour, on that colour at 5 %, with an
// optional control at its trailing end (a warning, a proof banner).
class MeetingNotice : public VLTintedPanel {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    MeetingNotice(const QString& symbol, const QString& text, const QColor& color,
                  QWidget* parent = nullptr);

    QString text() const;
    // Another symbol, text and colour, the fill following the colour.
    void setContent(const QString& symbol, const QString& text, const QColor& color);
    const VLSymbolLabel& label() const { return *label_; }
    // Places `control` after flexible space, vertically centred.
    void setTrailingControl(QWidget* control);

private:
    VLSymbolLabel* label_;
};

} // namespace velmora
