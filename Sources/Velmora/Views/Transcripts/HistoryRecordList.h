#pragma once

#include "HistoryListEntry.h"

#include <QHash>
#include <QList>
#include <QListView>
#include <QPointer>

#include <functional>

class QStandardItemModel;

namespace velmora {

// The scrolling list of the Transcripts workspace. It holds any number of
// lines but builds widgets only for the lines on screen, anew as they
// scroll into view; the model knows each line's height, so the scroll
// range is right before any widget exists. A list longer than
// `batchedLayoutThreshold` lines is measured in batches of that many between
// other events, its scroll range growing until the last batch.
class HistoryRecordList : public QListView {
    Q_OBJECT

public:
    using WidgetFactory = std::function<QWidget*(const HistoryListEntry&, QWidget* parent)>;
    using HeightOf = std::function<int(const HistoryListEntry&, int width)>;

    static constexpr int batchedLayoutThreshold = 500;

    HistoryRecordList(WidgetFactory makeWidget, HeightOf heightOf, QWidget* parent = nullptr);
    ~HistoryRecordList() override;

    // Replaces every line; the widgets on screen are built again.
    void setEntries(QList<HistoryListEntry> entries);
    const QList<HistoryListEntry>& entries() const { return entries_; }
    // Whether every line has its place yet (a batched layout may still run).
    bool isFullyLaidOut() const;
    // The widgets built for the lines on screen now, top first.
    QList<QWidget*> visibleWidgets() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    class Model;

    void buildVisibleWidgets();
    void dropWidgets();

    const WidgetFactory makeWidget_;
    const HeightOf heightOf_;
    Model* model_;
    QList<HistoryListEntry> entries_;
    QHash<int, QPointer<QWidget>> widgets_;
    int laidOutWidth_ = -1;
};

} // namespace velmora
