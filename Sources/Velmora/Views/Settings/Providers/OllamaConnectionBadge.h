#pragma once

#include <QWidget>

namespace velmora {

// Whether the local model server answered: a dot and "Connected" in the
// primary colour, or "Offline" in the error colour. Read out as one element,
// "Ollama status: " and the label.
class OllamaConnectionBadge final : public QWidget {
    Q_OBJECT

public:
    explicit OllamaConnectionBadge(QWidget* parent = nullptr);

    void setConnected(bool connected);
    bool isConnected() const { return connected_; }
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();
    QColor color() const;

    bool connected_ = false;
};

} // namespace velmora
