#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

class VLLabel;

// A symbol followed by a text, both in one token colour: status lines and
// permission states. Reads out as its text.
class VLSymbolLabel : public QWidget {
    Q_OBJECT

public:
    explicit VLSymbolLabel(const QFont& font, QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& text, const QColor& color);

    const QString& symbol() const { return symbol_; }
    QString text() const;
    QColor color() const;
    // Lets a long text wrap onto more lines instead of widening the row.
    void setWordWrap(bool wrap);
    // Keeps a long text on one line, cut with "…" where the room ends.
    void setElided(bool elided);

private:
    QLabel* icon_;
    VLLabel* label_;
    QString symbol_;
};

} // namespace velmora
