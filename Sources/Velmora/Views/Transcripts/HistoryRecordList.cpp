#include "HistoryRecordList.h"

#include <QAbstractListModel>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <utility>

namespace velmora {

// The lines as rows with their heights; a height is measured the first time
// the view asks for it at a width.
class HistoryRecordList::Model : public QAbstractListModel {
public:
    Model(const QList<HistoryListEntry>& entries, HeightOf heightOf, QObject* parent)
        : QAbstractListModel(parent), entries_(entries), heightOf_(std::move(heightOf)) {}

    // Runs `change` (which may replace the lines) inside a model reset.
    template <typename Change>
    void reset(int width, Change&& change) {
        beginResetModel();
        change();
        width_ = width;
        heights_.fill(-1, entries_.size());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::SizeHintRole || !index.isValid() || index.row() >= entries_.size()) {
            return {};
        }
        int& height = heights_[index.row()];
        if (height < 0) {
            height = heightOf_(entries_[index.row()], width_);
        }
        return QSize(width_, height);
    }

private:
    const QList<HistoryListEntry>& entries_;
    const HeightOf heightOf_;
    mutable QList<int> heights_;
    int width_ = 0;
};

HistoryRecordList::HistoryRecordList(WidgetFactory makeWidget, HeightOf heightOf, QWidget* parent)
    : QListView(parent), makeWidget_(std::move(makeWidget)), heightOf_(std::move(heightOf)) {
    setObjectName(QStringLiteral("historyRecordList"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setBatchSize(batchedLayoutThreshold);
    model_ = new Model(entries_, heightOf_, this);
    setModel(model_);
}

HistoryRecordList::~HistoryRecordList() = default;

void HistoryRecordList::setEntries(QList<HistoryListEntry> entries) {
    dropWidgets();
    // Measuring every row of a large library takes seconds: past a few
    // screens the rows are laid out in batches between other events, so the
    // window answers while the rest of the list is measured.
    setLayoutMode(entries.size() > batchedLayoutThreshold ? QListView::Batched
                                                          : QListView::SinglePass);
    laidOutWidth_ = viewport()->width();
    model_->reset(laidOutWidth_, [&] { entries_ = std::move(entries); });
    doItemsLayout();
    buildVisibleWidgets();
}

bool HistoryRecordList::isFullyLaidOut() const {
    return entries_.isEmpty() ||
           visualRect(model_->index(static_cast<int>(entries_.size()) - 1)).isValid();
}

QList<QWidget*> HistoryRecordList::visibleWidgets() const {
    QList<std::pair<int, QWidget*>> ordered;
    for (auto widget = widgets_.cbegin(); widget != widgets_.cend(); ++widget) {
        if (widget.value()) {
            ordered.append({widget.key(), widget.value().data()});
        }
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    QList<QWidget*> result;
    for (const auto& [row, widget] : ordered) {
        result.append(widget);
    }
    return result;
}

void HistoryRecordList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    if (viewport()->width() != laidOutWidth_) {
        dropWidgets();
        laidOutWidth_ = viewport()->width();
        model_->reset(laidOutWidth_, [] {});
        doItemsLayout();
    }
    buildVisibleWidgets();
}

void HistoryRecordList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    buildVisibleWidgets();
}

void HistoryRecordList::timerEvent(QTimerEvent* event) {
    QListView::timerEvent(event);
    // A batch of a batched layout may have given the lines on screen their
    // places only now (after a reset during the layout, the first batch too).
    buildVisibleWidgets();
}

void HistoryRecordList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    buildVisibleWidgets();
}

void HistoryRecordList::buildVisibleWidgets() {
    if (entries_.isEmpty()) {
        return;
    }
    const QRect area = viewport()->rect();
    QModelIndex first = indexAt(QPoint(0, area.top()));
    if (!first.isValid()) {
        first = model_->index(0);
    }
    QSet<int> onScreen;
    for (int row = first.row(); row < entries_.size(); ++row) {
        const QRect bounds = visualRect(model_->index(row));
        // Rows a batched layout has not reached yet have no place.
        if (!bounds.isValid() || bounds.top() > area.bottom()) {
            break;
        }
        if (bounds.bottom() < area.top()) {
            continue;
        }
        onScreen.insert(row);
        QPointer<QWidget>& widget = widgets_[row];
        if (!widget) {
            widget = makeWidget_(entries_[row], viewport());
        }
        widget->setGeometry(bounds.x(), bounds.y(), area.width(), bounds.height() - 1);
        widget->show();
    }
    for (auto widget = widgets_.begin(); widget != widgets_.end();) {
        if (onScreen.contains(widget.key())) {
            ++widget;
            continue;
        }
        if (widget.value()) {
            widget.value()->hide();
            widget.value()->deleteLater();
        }
        widget = widgets_.erase(widget);
    }
}

void HistoryRecordList::dropWidgets() {
    for (const QPointer<QWidget>& widget : std::as_const(widgets_)) {
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    widgets_.clear();
}

} // namespace velmora
