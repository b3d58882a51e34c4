#pragma once

#include <QListWidget>
#include <QPoint>
#include <QUuid>

#include <optional>

namespace velmora {

// The list of the modes page's sidebar: section headers that cannot be
// selected, one row per mode, and reordering of the custom rows by
// dragging one within their own section. While a row is dragged a line
// shows where it will land; built-in rows and headers neither move nor take
// a dropped row. The list reports the move and changes nothing itself.
class ModeSidebarList : public QListWidget {
    Q_OBJECT

public:
    static constexpr int modeIdRole = Qt::UserRole;
    static constexpr int customRole = Qt::UserRole + 1;

    explicit ModeSidebarList(QWidget* parent = nullptr);

    // The mode of a row; none for a header.
    static std::optional<QUuid> modeId(const QListWidgetItem& item);
    static bool isCustom(const QListWidgetItem& item);
    QListWidgetItem* itemForMode(const QUuid& id) const;

    bool isDragging() const { return dragging_; }

Q_SIGNALS:
    // The custom row at offset `from` of the custom section was dropped in
    // the gap before offset `to` (the number of custom rows for the end).
    // Sent only when the order changes.
    void customRowMoved(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QListWidgetItem*> customItems() const;
    // The gap of the custom section nearest to `position` in the viewport.
    int dropGap(const QPoint& position) const;
    void endDrag();

    std::optional<int> pressedCustom_;
    QPoint pressPosition_;
    bool dragging_ = false;
    int gap_ = 0;
};

} // namespace velmora
