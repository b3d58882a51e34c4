#pragma once

#include <QWidget>

class QToolButton;

namespace velmora {

class VLLabel;
class VLTruncatedText;

// The last delivered text in the popover: up to four selectable lines, a
// one-line summary, and buttons (and a context menu) to insert it at the
// cursor again or to copy it. The copy button shows a checkmark while the
// copy feedback is on.
class MenuBarResultCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int lineLimit = 4;

    explicit MenuBarResultCard(QWidget* parent = nullptr);

    void setContent(const QString& text, const QString& summary);
    void setCopied(bool copied);

    QString text() const;
    QString summary() const;

Q_SIGNALS:
    void insertRequested();
    void copyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    VLTruncatedText* text_;
    VLLabel* summary_;
    QToolButton* insert_;
    QToolButton* copy_;
};

} // namespace velmora
