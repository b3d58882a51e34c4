/*
 * Builds a list of section headers and workspace rows from a static table and stores each row's
 * tab in the item itself. A user's pick travels from the list through selectionChanged() to
 * onSelect_; a tab set by the program goes through setSelectedTab(), which raises updating_ so
 * that the same signal is not reported back as a pick.
 */
#include "MainWindowSidebar.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSectionHeader.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

// Only workspace rows carry a value under this role; its absence marks a header.
constexpr int tabRole = Qt::UserRole;
constexpr int symbolSize = 16;

} // namespace

// Rows of one section must stay adjacent, because buildList() adds a header whenever the section
// differs from the previous row's. Tabs missing here, such as files, have no item to highlight.
const QList<MainWindowSidebar::Row>& MainWindowSidebar::rows() {
    static const QList<Row> table{
        {QStringLiteral("Capture"), QStringLiteral("Dictation"), QStringLiteral("mic"),
         MainWindowTab::home},
        {QStringLiteral("Capture"), QStringLiteral("Audio Devices"),
         QStringLiteral("waveform.badge.magnifyingglass"), MainWindowTab::audioSources},
        {QStringLiteral("Library"), QStringLiteral("Transcripts"), QStringLiteral("tray.full"),
         MainWindowTab::history},
        {QStringLiteral("Library"), QStringLiteral("Meetings"), QStringLiteral("person.2.wave.2"),
         MainWindowTab::meetings},
        {QStringLiteral("Setup"), QStringLiteral("Setup"), QStringLiteral("gearshape"),
         MainWindowTab::setup},
    };
    return table;
}

MainWindowSidebar::MainWindowSidebar(std::function<void(std::optional<MainWindowTab>)> onSelect,
                                     QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("mainWindowSidebar"));
    setMinimumWidth(minimumWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildList();
    layout->addWidget(list_);

    // Connected after buildList(), which creates list_.
    connect(list_, &QListWidget::itemSelectionChanged, this, &MainWindowSidebar::selectionChanged);
}

void MainWindowSidebar::buildList() {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sidebarList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(symbolSize, symbolSize));
    list_->setSpacing(VLSpacing::xxSmall);
    list_->setAccessibleName(QStringLiteral("Workspaces"));
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, VLColor::surface());
    palette.setColor(QPalette::Highlight, VLColor::withOpacity(VLColor::primary(), 0.28));
    palette.setColor(QPalette::HighlightedText, VLColor::textPrimary());
    palette.setColor(QPalette::Text, VLColor::textSecondary());
    list_->setPalette(palette);
    VLPointerStyle::apply(*list_->viewport());

    // The five rows yield eight items: headers at 0, 3 and 6, workspaces at 1, 2, 4, 5 and 7. List
    // positions therefore differ from indexes into rows(), and item() searches by tab instead.
    QString section;
    for (const Row& row : rows()) {
        if (row.section != section) {
            section = row.section;
            // Passing the list as parent appends the item and hands over its ownership.
            auto* header = new QListWidgetItem(section, list_);
            // Without flags a header can be neither selected nor made current, so a selected item
            // always has a tab.
            header->setFlags(Qt::NoItemFlags);
            QFont font = VLSectionHeader::headerFont();
            // Changes only how the text is drawn; the item's text stays "Capture".
            font.setCapitalization(QFont::AllUppercase);
            header->setFont(font);
            header->setForeground(VLColor::textTertiary());
            header->setSizeHint(QSize(0, VLSpacing::xLarge + VLSpacing::xSmall));
        }
        auto* item = new QListWidgetItem(
            SymbolIcon::icon(row.symbol, VLColor::textSecondary(), symbolSize), row.title, list_);
        item->setData(tabRole, static_cast<int>(row.tab));
        item->setData(Qt::AccessibleTextRole, row.title);
        item->setFont(VLFont::font(VLTypeSize::headline, QFont::Medium));
        item->setSizeHint(QSize(0, VLSpacing::xxLarge));
    }
}

void MainWindowSidebar::setSelectedTab(MainWindowTab tab) {
    // The former value is restored at the end rather than false, so a nested call does not lift
    // the guard of the outer one.
    const bool wasUpdating = std::exchange(updating_, true);
    QListWidgetItem* target = item(tab);
    if (target == nullptr) {
        list_->clearSelection();
    } else {
        // Emits itemSelectionChanged before returning when the selection changes, which is why
        // updating_ has to be set by now.
        list_->setCurrentItem(target, QItemSelectionModel::ClearAndSelect);
    }
    updating_ = wasUpdating;
}

std::optional<MainWindowTab> MainWindowSidebar::selectedTab() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    // Single selection makes the first selected item the only one.
    return static_cast<MainWindowTab>(selected.constFirst()->data(tabRole).toInt());
}

QListWidgetItem* MainWindowSidebar::item(MainWindowTab tab) const {
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* candidate = list_->item(row);
        const QVariant value = candidate->data(tabRole);
        // The validity check keeps headers out: their missing value would convert to 0 and match a
        // tab whose enum value is 0.
        if (value.isValid() && value.toInt() == static_cast<int>(tab)) {
            return candidate;
        }
    }
    return nullptr;
}

void MainWindowSidebar::selectionChanged() {
    if (updating_) {
        return;
    }
    // An empty std::function throws when called, so a sidebar without a callback just keeps its
    // selection.
    if (onSelect_) {
        onSelect_(selectedTab());
    }
}

} // namespace velmora
