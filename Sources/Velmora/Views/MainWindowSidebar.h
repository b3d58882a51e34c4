#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QListWidgetItem;

namespace velmora {

// The main window's sidebar: the workspaces in the sections "Capture"
// (Dictation, Audio Devices), "Library" (Transcripts, Meetings) and "Setup".
// It shows the tab it is given and forwards what the user picks, none when
// the list lost its selection; it moves no selection of its own.
class MainWindowSidebar : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString section;
        QString title;
        QString symbol;
        MainWindowTab tab;
    };

    static constexpr int minimumWidth = 200;

    // The rows in display order.
    static const QList<Row>& rows();

    explicit MainWindowSidebar(std::function<void(std::optional<MainWindowTab>)> onSelect,
                               QWidget* parent = nullptr);

    // Highlights the row of `tab` (none for a tab without a row).
    void setSelectedTab(MainWindowTab tab);
    // The highlighted row's tab.
    std::optional<MainWindowTab> selectedTab() const;
    QListWidget& list() const { return *list_; }
    // The row item of `tab`, or null.
    QListWidgetItem* item(MainWindowTab tab) const;

private:
    void buildList();
    void selectionChanged();

    const std::function<void(std::optional<MainWindowTab>)> onSelect_;
    QListWidget* list_ = nullptr;
    bool updating_ = false;
};

} // namespace velmora
