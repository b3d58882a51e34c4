#pragma once

#include <QLabel>

namespace velmora {

// A file path on one line, in the small monospaced face: cut in the middle
// with an ellipsis when it does not fit, so both the folder's start and the
// file name stay visible; selectable, and whole in its tooltip.
class RunningNotesPathLabel : public QLabel {
    Q_OBJECT

public:
    explicit RunningNotesPathLabel(QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString path_;
};

} // namespace velmora
