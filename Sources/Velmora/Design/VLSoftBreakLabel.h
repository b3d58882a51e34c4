#pragma once

#include "Velmora/Design/VLLabel.h"

#include <QString>

namespace velmora {

// A wrapped text whose line breaks only balance its lines: each break is kept
// while every line it makes fits the label's width on one line, and the text
// reads as one paragraph once a line would wrap, so a break never leaves a
// single word on a line of its own.
class VLSoftBreakLabel : public VLLabel {
    Q_OBJECT

public:
    VLSoftBreakLabel(const QString& text, const QFont& font, const QColor& color,
                     QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    // `text` as shown in `font` at `width`: with its line breaks when each of
    // its lines fits on one line, else with spaces in their place.
    static QString arranged(const QString& text, const QFont& font, int width);

    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString fullText_;
};

} // namespace velmora
