#pragma once

#include <QAbstractButton>

#include <functional>

namespace velmora {

// A small symbol-and-caption button of the popover's bottom bar, in the
// tertiary text colour that brightens to the primary one under the pointer.
class BottomBarButton final : public QAbstractButton {
    Q_OBJECT

public:
    BottomBarButton(QString icon, QString label, std::function<void()> action,
                    QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& label() const { return label_; }
    bool isHovered() const { return isHovered_; }
    QColor foregroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const QString icon_;
    const QString label_;
    const std::function<void()> action_;
    bool isHovered_ = false;
};

} // namespace velmora
