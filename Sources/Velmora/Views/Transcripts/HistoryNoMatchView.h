#pragma once

#include <QWidget>

#include <functional>

namespace velmora {

// Shown when the library holds records but the date and favourites filters
// hide all of them; its button clears every filter and the search.
class HistoryNoMatchView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryNoMatchView(std::function<void()> onClearFilters, QWidget* parent = nullptr);
};

} // namespace velmora
