#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

class VLLabel;
class VLTruncatedText;

// A block of two rows: a header with a symbol, a one-line title and a
// trailing view kept in place at the end, then up to three lines of text
// that end in an ellipsis when longer.
class RecordingPillTextPreview final : public QWidget {
    Q_OBJECT

public:
    static constexpr int bodyLineLimit = 3;

    // Takes `trailing` into the header row.
    explicit RecordingPillTextPreview(QWidget* trailing, QWidget* parent = nullptr);

    void setIcon(const QString& symbol, const QColor& color);
    void setTitle(const QString& title);
    void setBody(const QString& body);

    QString icon() const { return icon_; }
    VLLabel* titleLabel() const { return title_; }
    VLTruncatedText* bodyText() const { return body_; }

private:
    QString icon_;
    QColor iconColor_;
    QLabel* symbol_;
    VLLabel* title_;
    VLTruncatedText* body_;
};

} // namespace velmora
