/*
 * Shows the manager's modes in a sidebar and the selected mode's detail beside it. A selection
 * made in the list arrives through followSelection, one made by code goes through select, and both
 * end in showDetail, which compares the selected mode with detailModeId_ to decide whether the
 * detail widget must be replaced. Adding, deleting and reordering only call the manager; its
 * modesChanged signal then brings rows and detail up to date through followModes. Code here that
 * rebuilds the list or moves its selection blocks the list's signals meanwhile, so that
 * followSelection does not act on a half-finished state.
 */
#include "ModeEditorView.h"

#include "ModeDetailEditor.h"
#include "ModeDetailReadOnly.h"
#include "ModeRow.h"
#include "ModeSidebarList.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSectionHeader.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace velmora {
namespace {

constexpr int emptyStateSymbolSize = 28;
constexpr double selectionOpacity = 0.28;

// Keeps the order of the modes, so comparing two results tells whether both the modes and their
// order are the same.
QList<QUuid> idsOf(const QList<TranscriptionMode>& modes) {
    QList<QUuid> ids;
    for (const TranscriptionMode& mode : modes) {
        ids.append(mode.id);
    }
    return ids;
}

} // namespace

// The order matters: rebuildList and showDetail use list_, deleteButton_ and detailLayout_, which
// are null until the sidebar and the detail column have been built. The signals are connected
// last, so filling the page for the first time triggers none of the handlers.
ModeEditorView::ModeEditorView(ModeManager& modeManager, ModeSaveScheduler& saveScheduler,
                               AppDistributionChannel channel, ContinuousClock& clock,
                               QWidget* parent)
    : QWidget(parent)
    , modeManager_(modeManager)
    , saveScheduler_(saveScheduler)
    , channel_(channel)
    , clock_(clock) {
    setObjectName(QStringLiteral("modeEditor"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("modeEditorSplitter"));
    // Dragging the handle stops at the sidebar's minimum width instead of hiding the sidebar.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(buildSidebar());
    auto* detailHost = new QWidget(splitter_);
    detailHost->setObjectName(QStringLiteral("modeDetailColumn"));
    detailLayout_ = new QVBoxLayout(detailHost);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(detailHost);
    // With factors 0 and 1, extra width goes to the detail when the window grows, and the sidebar
    // keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // Sizes that do not add up to the splitter's width act as weights, so 1000 only means "much
    // more than the sidebar". The sidebar's minimum of 180 and maximum of 240 still bound the
    // result.
    splitter_->setSizes({sidebarIdealWidth, 1000});
    page->addWidget(splitter_);

    rebuildList();
    showDetail();

    connect(&modeManager_, &ModeManager::modesChanged, this, &ModeEditorView::followModes);
    connect(list_, &QListWidget::itemSelectionChanged, this, &ModeEditorView::followSelection);
    connect(list_, &QListWidget::customContextMenuRequested, this,
            &ModeEditorView::showContextMenu);
    connect(list_, &ModeSidebarList::customRowMoved, this, &ModeEditorView::moveCustomMode);
    connect(addButton_, &QToolButton::clicked, this, &ModeEditorView::addNewMode);
    // The mode is looked up at the moment of the click, so the confirmation gets its current
    // values; without a selected mode the click does nothing.
    connect(deleteButton_, &QToolButton::clicked, this, [this] {
        if (const std::optional<TranscriptionMode> mode = selectedMode()) {
            requestDeletion(*mode);
        }
    });
}

ModeEditorView::~ModeEditorView() = default;

QList<TranscriptionMode> ModeEditorView::builtInModes() const {
    QList<TranscriptionMode> modes;
    std::ranges::copy_if(modeManager_.modes(), std::back_inserter(modes),
                         [](const TranscriptionMode& mode) { return mode.isBuiltIn; });
    return modes;
}

// Keeps the manager's order. A position in this list is what moveCustomMode takes as its row
// numbers.
QList<TranscriptionMode> ModeEditorView::customModes() const {
    QList<TranscriptionMode> modes;
    std::ranges::copy_if(modeManager_.modes(), std::back_inserter(modes),
                         [](const TranscriptionMode& mode) { return !mode.isBuiltIn; });
    return modes;
}

// The id can outlive its mode, for example when the mode is removed from the manager elsewhere;
// that case gives no mode, just like no selection. The result is a copy, so it stays valid when
// the manager's list changes.
std::optional<TranscriptionMode> ModeEditorView::selectedMode() const {
    if (!selectedModeId_) {
        return std::nullopt;
    }
    const QList<TranscriptionMode>& modes = modeManager_.modes();
    const auto found = std::ranges::find(modes, *selectedModeId_, &TranscriptionMode::id);
    if (found == modes.end()) {
        return std::nullopt;
    }
    return *found;
}

// Building

QWidget* ModeEditorView::buildSidebar() {
    // Made without a parent: adding it to the splitter gives it one, and with it an owner.
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("modeSidebar"));
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    sidebar->setMaximumWidth(sidebarMaximumWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    list_ = new ModeSidebarList(sidebar);
    list_->setAccessibleName(QStringLiteral("Modes"));
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, VLColor::surface());
    palette.setColor(QPalette::Window, VLColor::surface());
    // The highlight is translucent and the highlighted text has the ordinary text colour, so a
    // selected row stays as readable as the others.
    palette.setColor(QPalette::Highlight,
                     VLColor::withOpacity(VLColor::primary(), selectionOpacity));
    palette.setColor(QPalette::HighlightedText, VLColor::textPrimary());
    palette.setColor(QPalette::Text, VLColor::textPrimary());
    list_->setPalette(palette);
    list_->setAutoFillBackground(true);
    column->addWidget(list_, 1);
    column->addWidget(new SDivider(sidebar));
    column->addWidget(buildBottomBar());
    return sidebar;
}

QWidget* ModeEditorView::buildBottomBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("modeSidebarBar"));
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(VLSpacing::large, VLSpacing::small, VLSpacing::large,
                             VLSpacing::small);
    addButton_ = barButton(QStringLiteral("plus"), QStringLiteral("Add custom mode"));
    addButton_->setObjectName(QStringLiteral("modeAddButton"));
    line->addWidget(addButton_);
    line->addStretch(1);
    deleteButton_ = barButton(QStringLiteral("minus"), QStringLiteral("Delete selected mode"));
    deleteButton_->setObjectName(QStringLiteral("modeDeleteButton"));
    deleteButton_->setAccessibleName(QStringLiteral("Delete selected mode"));
    // Hidden until showDetail finds a custom mode selected; built-in modes cannot be deleted from
    // here.
    deleteButton_->setVisible(false);
    line->addWidget(deleteButton_);
    return bar;
}

QToolButton* ModeEditorView::barButton(const QString& symbol, const QString& help) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, VLColor::textPrimary(), VLTypeSize::headline));
    button->setIconSize(QSize(VLTypeSize::headline, VLTypeSize::headline));
    button->setToolTip(help);
    button->setAccessibleName(help);
    VLPointerStyle::apply(*button);
    return button;
}

QWidget* ModeEditorView::buildEmptyState() {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("modeEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(VLSpacing::medium);
    // This stretch and the equal one after the button keep the content in the vertical middle.
    column->addStretch(1);
    auto* symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("modeEmptyStateSymbol"));
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("waveform.badge.plus"),
                                         VLColor::textTertiary(), emptyStateSymbolSize,
                                         devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* text = new VLLabel(QStringLiteral("Select a mode to view or edit"),
                             VLFont::font(VLTypeSize::headline), VLColor::textSecondary(), empty);
    text->setObjectName(QStringLiteral("modeEmptyStateText"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* create = new QPushButton(QStringLiteral("Create Custom Mode"), empty);
    create->setObjectName(QStringLiteral("modeCreateButton"));
    create->setToolTip(QStringLiteral("Create a new custom transcription mode"));
    create->setAutoDefault(false);
    VLStyleSheet::applyProminentButton(*create);
    VLPointerStyle::apply(*create);
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The click ends in the removal of this very widget: addNewMode selects the new mode, and
    // showDetail puts its editor in place of the empty state. That is why setDetail defers the
    // deletion.
    connect(create, &QPushButton::clicked, this, &ModeEditorView::addNewMode);
    return empty;
}

// Following the manager

void ModeEditorView::rebuildList() {
    // Clearing the list drops its selection. If that were signalled, followSelection would reset
    // selectedModeId_ and the row could not be selected again at the end.
    const QSignalBlocker quiet(list_);
    list_->clear();
    const auto addSection = [this](const QString& title, const QList<TranscriptionMode>& modes) {
        auto* header = new QListWidgetItem(title, list_);
        // Without flags the title can be neither selected nor dragged. It also gets no mode id,
        // unlike the rows below it.
        header->setFlags(Qt::NoItemFlags);
        QFont font = VLSectionHeader::headerFont();
        font.setCapitalization(QFont::AllUppercase);
        header->setFont(font);
        header->setForeground(VLColor::textTertiary());
        header->setSizeHint(QSize(0, VLSpacing::xLarge + VLSpacing::xSmall));
        for (const TranscriptionMode& mode : modes) {
            auto* item = new QListWidgetItem(list_);
            item->setData(ModeSidebarList::modeIdRole, mode.id);
            item->setData(ModeSidebarList::customRole, !mode.isBuiltIn);
            item->setData(Qt::AccessibleTextRole, ModeRow::accessibleLabel(mode));
            auto* row = new ModeRow(mode);
            // The item has no text of its own, so its height has to come from the row widget that
            // covers it.
            item->setSizeHint(QSize(0, row->sizeHint().height()));
            // The list takes ownership of the row widget here, so clear() also disposes of it.
            list_->setItemWidget(item, row);
        }
    };
    addSection(QStringLiteral("Built-in"), builtInModes());
    const QList<TranscriptionMode> customs = customModes();
    if (!customs.isEmpty()) {
        addSection(QStringLiteral("Custom"), customs);
    }
    // When the selected mode has no row any more, no row is selected. The id itself stays, and
    // showDetail falls back to the empty state because selectedMode finds nothing.
    if (selectedModeId_) {
        if (QListWidgetItem* selected = list_->itemForMode(*selectedModeId_)) {
            list_->setCurrentItem(selected, QItemSelectionModel::ClearAndSelect);
        }
    }
}

void ModeEditorView::followModes() {
    // Collects the ids the list shows now, top to bottom, passing over items without one.
    QList<QUuid> listed;
    for (int row = 0; row < list_->count(); ++row) {
        if (const std::optional<QUuid> id = ModeSidebarList::modeId(*list_->item(row))) {
            listed.append(*id);
        }
    }
    // The right side is the order rebuildList would produce. With A, B built in and C, D custom,
    // renaming C leaves the ids equal and the rows are updated in place; D moving before C, or a
    // mode added or removed, makes them differ and the list is rebuilt.
    if (listed == idsOf(builtInModes()) + idsOf(customModes())) {
        // Same modes in the same order: each row shows its mode's new values.
        for (int row = 0; row < list_->count(); ++row) {
            QListWidgetItem* item = list_->item(row);
            const std::optional<QUuid> id = ModeSidebarList::modeId(*item);
            auto* shown = qobject_cast<ModeRow*>(list_->itemWidget(item));
            if (!id || shown == nullptr) {
                continue;
            }
            const auto mode = std::ranges::find(modeManager_.modes(), *id, &TranscriptionMode::id);
            // Dereferenced without a check for the end: the comparison above has just shown that
            // every listed id belongs to a mode the manager has.
            shown->setMode(*mode);
            item->setData(Qt::AccessibleTextRole, ModeRow::accessibleLabel(*mode));
        }
    } else {
        rebuildList();
    }
    // Needed in both cases: the selected mode may be gone, which calls for the empty state. If it
    // is still there, its detail stays as it is.
    showDetail();
}

void ModeEditorView::followSelection() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // No selected row, or a row without a mode id, leaves nothing selected.
    selectedModeId_ =
        selected.isEmpty() ? std::nullopt : ModeSidebarList::modeId(*selected.constFirst());
    showDetail();
}

// Selects a mode from code, or nothing when there is no id. An id without a row clears the list's
// selection but is still remembered, so a later rebuildList can select its row once it exists.
void ModeEditorView::select(const std::optional<QUuid>& id) {
    selectedModeId_ = id;
    {
        // With the list silent, followSelection does not run and the detail is brought up to date
        // once, by the call at the end.
        const QSignalBlocker quiet(list_);
        QListWidgetItem* item = id ? list_->itemForMode(*id) : nullptr;
        if (item != nullptr) {
            list_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
            list_->scrollToItem(item);
        } else {
            list_->clearSelection();
        }
    }
    showDetail();
}

// Makes the detail column fit the selection, replacing the widget only when it shows something
// else. It can therefore be called after any change, however small.
void ModeEditorView::showDetail() {
    const std::optional<TranscriptionMode> mode = selectedMode();
    deleteButton_->setVisible(mode && !mode->isBuiltIn);
    if (!mode) {
        // The empty state is built when there is no detail yet, as in the constructor, or when a
        // mode's detail is showing. If detail_ exists without a mode id, it already is the empty
        // state and stays.
        if (detail_ == nullptr || detailModeId_) {
            setDetail(buildEmptyState(), std::nullopt);
        }
        return;
    }
    if (detail_ != nullptr && detailModeId_ == mode->id) {
        // The editor keeps its draft, focus and cursor while its own saves
        // land.
        return;
    }
    if (mode->isBuiltIn) {
        setDetail(new ModeDetailReadOnly(*mode, nullptr, clock_), mode->id);
    } else {
        // Only the editor is given the save scheduler, since the read-only detail has nothing to
        // save. It is also told whether this distribution channel supports pasting automatically.
        setDetail(new ModeDetailEditor(*mode, saveScheduler_,
                                       supports(channel_, AppDistributionCapability::autoPaste),
                                       nullptr, clock_),
                  mode->id);
    }
}

// The column's layout gives the new widget its parent, so callers pass one without. detail_ and
// detailModeId_ must change together, because showDetail judges by the id what the widget shows.
void ModeEditorView::setDetail(QWidget* detail, std::optional<QUuid> modeId) {
    if (detail_ != nullptr) {
        // The old detail may hold the button that led here: it leaves now
        // and is deleted once that click has returned.
        detail_->hide();
        detailLayout_->removeWidget(detail_);
        detail_->setParent(nullptr);
        detail_->deleteLater();
    }
    detail_ = detail;
    detailModeId_ = modeId;
    detailLayout_->addWidget(detail_);
    detail_->show();
}

// Actions

void ModeEditorView::addNewMode() {
    // The id is made here because both calls below need it. Every mode added this way starts with
    // the same name, so only the id tells two of them apart.
    const TranscriptionMode mode{
        .id = QUuid::createUuid(),
        .name = QStringLiteral("New Mode"),
        .icon = QStringLiteral("sparkles"),
        .isBuiltIn = false,
        .aiEnabled = false,
        .aiPrompt = QString(),
        .aiProvider = std::nullopt,
        .aiModel = std::nullopt,
        .useSelectedTextContext = false,
        .useApplicationContext = false,
        .useClipboardContext = false,
        .autoPaste = true,
        .language = QStringLiteral("auto"),
        .promptHints = std::nullopt,
        .examples = {},
        .outputLanguage = std::nullopt,
    };
    // Added before it is selected: select ends in showDetail, which looks the id up in the manager
    // and would find no mode the other way round.
    modeManager_.addMode(mode);
    select(mode.id);
}

void ModeEditorView::requestDeletion(const TranscriptionMode& mode) {
    // One question at a time. A second request while the alert is open is ignored, so
    // modeToDelete_ stays the mode the alert names.
    if (deleteConfirmation_) {
        return;
    }
    // A copy, because the argument can refer to an entry of the manager's list, which may change
    // while the alert is open.
    modeToDelete_ = mode;
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("modeDeleteConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Delete Mode"));
    alert->setText(QStringLiteral("Delete Mode"));
    // The name is the user's: shown as written, never read as markup.
    alert->setInformativeText(Qt::convertFromPlainText(
        QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.")
            .arg(mode.name)));
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Closing the alert any other way counts as "Cancel".
    connect(alert, &QMessageBox::finished, this,
            [this, alert, confirm] { answerDeletion(alert->clickedButton() == confirm); });
    deleteConfirmation_ = alert;
    // Returns at once; the answer arrives later through the finished signal in answerDeletion.
    alert->open();
}

void ModeEditorView::answerDeletion(bool confirmed) {
    deleteConfirmation_ = nullptr;
    // Emptied whatever the answer was, so that nothing is left pending and the next request starts
    // afresh.
    const std::optional<TranscriptionMode> mode = std::exchange(modeToDelete_, std::nullopt);
    if (!confirmed || !mode) {
        return;
    }
    // Deselected before the deletion, so the editor leaves the column while the manager still has
    // the mode. When another mode is selected, or none, the selection stays as it is.
    if (selectedModeId_ == mode->id) {
        select(std::nullopt);
    }
    modeManager_.deleteMode(*mode);
}

void ModeEditorView::showContextMenu(const QPoint& position) {
    QListWidgetItem* item = list_->itemAt(position);
    if (item == nullptr || !ModeSidebarList::isCustom(*item)) {
        return;
    }
    // The menu remembers the id and not the item: a rebuild of the list while the menu is open
    // deletes its items.
    const QUuid id = ModeSidebarList::modeId(*item).value_or(QUuid());
    // A menu still open is closed first and deletes itself, so contextMenu_ refers to one open
    // menu at most.
    if (contextMenu_) {
        contextMenu_->close();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("modeRowContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(
        SymbolIcon::icon(QStringLiteral("trash"), VLColor::error(), VLTypeSize::headline),
        QStringLiteral("Delete"));
    connect(remove, &QAction::triggered, this, [this, id] {
        // Looked up again when "Delete" is chosen, since the mode may have gone or been renamed
        // since the menu opened.
        const auto mode = std::ranges::find(modeManager_.modes(), id, &TranscriptionMode::id);
        if (mode != modeManager_.modes().end()) {
            requestDeletion(*mode);
        }
    });
    contextMenu_ = menu;
    // The position is relative to the list's viewport, as itemAt expects, so it is also mapped
    // from there. popup does not wait for a choice.
    menu->popup(list_->viewport()->mapToGlobal(position));
}

// Both numbers count custom modes only, from 0. `from` is the row that moves and `to` the gap it
// is dropped into, counted before the move, so `to` may equal the number of modes, meaning after
// the last one.
void ModeEditorView::moveCustomMode(int from, int to) {
    QList<TranscriptionMode> customs = customModes();
    if (from < 0 || from >= customs.size() || to < 0 || to > customs.size()) {
        return;
    }
    const TranscriptionMode moved = customs.takeAt(from);
    // Taking the row out shifts later gaps down by one. With A, B, C, moving 0 to 3 leaves B, C
    // and inserts at 2, giving B, C, A; moving 2 to 0 inserts at 0, giving C, A, B.
    customs.insert(to > from ? to - 1 : to, moved);
    // Stored at once: an order that only lived until the next start would
    // silently come undone.
    modeManager_.setModesAndStore(builtInModes() + customs);
}

} // namespace velmora
