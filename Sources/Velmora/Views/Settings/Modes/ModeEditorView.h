#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class ModeManager;
class ModeSaveScheduler;
class ModeSidebarList;

// The modes page: a sidebar listing the built-in modes and, when there are
// any, the custom ones, beside the selected mode's detail (read-only for a
// built-in mode, the editor for a custom one, else an invitation to pick or
// create one). Custom modes are added with "+" or the empty state's button,
// deleted through their context menu or "−" after a confirmation, and
// reordered by dragging; the new order is stored at once. The modes belong
// to the mode manager: the page keeps only which mode is selected and which
// one the confirmation is about, and follows the manager's list wherever it
// changes. The page opens with nothing selected.
class ModeEditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 180;
    static constexpr int sidebarIdealWidth = 200;
    static constexpr int sidebarMaximumWidth = 240;

    // Over the program's shared mode manager and its save scheduler.
    ModeEditorView(ModeManager& modeManager, ModeSaveScheduler& saveScheduler,
                   AppDistributionChannel channel, ContinuousClock& clock,
                   QWidget* parent = nullptr);
    ~ModeEditorView() override;

    QList<TranscriptionMode> builtInModes() const;
    QList<TranscriptionMode> customModes() const;
    std::optional<QUuid> selectedModeId() const { return selectedModeId_; }
    // The selected mode while the manager still has it.
    std::optional<TranscriptionMode> selectedMode() const;
    // The mode the open confirmation is about.
    const std::optional<TranscriptionMode>& modeToDelete() const { return modeToDelete_; }

    QSplitter& splitter() const { return *splitter_; }
    ModeSidebarList& modeList() const { return *list_; }
    // The detail column's content: the read-only detail, the editor or the
    // empty state.
    QWidget* detail() const { return detail_; }
    QToolButton& addButton() const { return *addButton_; }
    QToolButton& deleteButton() const { return *deleteButton_; }
    // Open while asking; none otherwise.
    QMessageBox* deleteConfirmation() const { return deleteConfirmation_; }
    QMenu* contextMenu() const { return contextMenu_; }

private:
    QWidget* buildSidebar();
    QWidget* buildBottomBar();
    QWidget* buildEmptyState();
    QToolButton* barButton(const QString& symbol, const QString& help);

    void rebuildList();
    void followModes();
    void followSelection();
    void showDetail();
    void setDetail(QWidget* detail, std::optional<QUuid> modeId);
    void select(const std::optional<QUuid>& id);

    void addNewMode();
    void requestDeletion(const TranscriptionMode& mode);
    void answerDeletion(bool confirmed);
    void showContextMenu(const QPoint& position);
    void moveCustomMode(int from, int to);

    ModeManager& modeManager_;
    ModeSaveScheduler& saveScheduler_;
    const AppDistributionChannel channel_;
    ContinuousClock& clock_;

    std::optional<QUuid> selectedModeId_;
    std::optional<TranscriptionMode> modeToDelete_;

    QSplitter* splitter_ = nullptr;
    ModeSidebarList* list_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QWidget* detail_ = nullptr;
    // The mode the detail shows; none for the empty state.
    std::optional<QUuid> detailModeId_;
    QPointer<QMessageBox> deleteConfirmation_;
    QPointer<QMenu> contextMenu_;
};

} // namespace velmora
