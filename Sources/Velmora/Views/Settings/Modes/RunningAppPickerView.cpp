/*
 * Lists applications in a dialog, narrowed by a search text, and reports the choice through
 * callbacks. Showing the dialog calls the loader, which replaces apps_ and icons_, and each edit
 * of the search field replaces searchText_; both paths end in rebuildRows(), which refills the
 * list from filteredApps(). Neither a click on a row nor Cancel closes the dialog by itself: they
 * call onSelect_ and onCancel_, and closing is left to whoever supplied those.
 */
#include "RunningAppPickerView.h"

#include "ApplicationIcon.h"
#include "RunningAppRowDelegate.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <stdexcept>

namespace velmora {
namespace {

constexpr int iconSide = 20;

} // namespace

// A missing loader throws std::logic_error before any child widget is built, so loadRunningApps()
// can call loader_ without a check. The given applications fill the list only until the first show
// replaces them.
RunningAppPickerView::RunningAppPickerView(QSet<QString> existingBundleIds,
                                           std::function<void(const QString&)> onSelect,
                                           std::function<void()> onCancel,
                                           QList<RunningAppRecord> apps, QString searchText,
                                           QWidget* parent, Loader loader)
    : QDialog(parent)
    , existingBundleIds_(std::move(existingBundleIds))
    , onSelect_(std::move(onSelect))
    , onCancel_(std::move(onCancel))
    , apps_(std::move(apps))
    , searchText_(std::move(searchText))
    , loader_(loader
                  ? std::move(loader)
                  : throw std::logic_error("The running-app picker was built without its loader")) {
    setObjectName(QStringLiteral("runningAppPicker"));
    setWindowTitle(QStringLiteral("Choose an App"));
    VLSheet::apply(*this, fixedSheetSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(*column);
    buildList(*column);
    for (const RunningAppRecord& record : apps_) {
        icons_.insert(record.bundleId, ApplicationIcon::icon(record.icon));
    }
    rebuildRows();
}

void RunningAppPickerView::buildHeader(QVBoxLayout& column) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    auto* title =
        new VLLabel(QStringLiteral("Choose an App"),
                    VLFont::font(VLTypeSize::callout, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("runningAppPickerTitle"));
    header->addWidget(title);
    header->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("runningAppPickerCancelButton"));
    // A dialog presses an auto-default button on Return, so without this Return in the search
    // field could trigger Cancel.
    cancel->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*cancel, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*cancel);
    header->addWidget(cancel);
    column.addLayout(header);

    // The initial text goes in before textChanged is connected, so rebuildRows() cannot run while
    // rows_ does not exist yet.
    searchField_ = new QLineEdit(searchText_, this);
    searchField_->setObjectName(QStringLiteral("runningAppPickerSearchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search apps..."));
    auto* search = new QHBoxLayout;
    search->setContentsMargins(VLSpacing::large, 0, VLSpacing::large, 0);
    search->addWidget(searchField_);
    column.addLayout(search);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel_) {
            onCancel_();
        }
    });
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        searchText_ = text;
        rebuildRows();
    });
}

void RunningAppPickerView::buildList(QVBoxLayout& column) {
    column.addSpacing(VLSpacing::small);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(VLSpacing::hairline);
    column.addWidget(divider);

    rows_ = new QListWidget(this);
    rows_->setObjectName(QStringLiteral("runningAppPickerRows"));
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setSpacing(0);
    // Lets the view measure one row and reuse its size, so the delegate must give every row the
    // same size.
    rows_->setUniformItemSizes(true);
    // With the bar permanently present, the rows keep their width when a search shortens the list.
    rows_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->setIconSize(QSize(iconSide, iconSide));
    rows_->setFont(VLFont::font(VLTypeSize::body));
    // Clicks are still reported without a selection, and as the list takes no focus, typing stays
    // with the search field.
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setFocusPolicy(Qt::NoFocus);
    QPalette colors = rows_->palette();
    colors.setColor(QPalette::Base, VLColor::backgroundDark());
    colors.setColor(QPalette::Text, VLColor::textPrimary());
    rows_->setPalette(colors);
    rows_->setItemDelegate(new RunningAppRowDelegate(
        SymbolIcon::icon(QStringLiteral("app"), VLColor::textTertiary(), iconSide),
        QSize(iconSide, iconSide), VLSpacing::large, VLSpacing::small, rows_));
    VLPointerStyle::apply(*rows_->viewport());
    column.addWidget(rows_, 1);

    connect(rows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (onSelect_) {
            // The identifier travels in the item's data, because the visible text is only a name
            // and two applications may share one.
            onSelect_(item->data(Qt::UserRole).toString());
        }
    });
}

void RunningAppPickerView::loadRunningApps() {
    apps_ = loader_();
    // Icons are resolved once per load and then found by identifier in rebuildRows(), so typing a
    // search does not resolve them again. Clearing drops those of applications no longer listed.
    icons_.clear();
    for (const RunningAppRecord& record : apps_) {
        icons_.insert(record.bundleId, ApplicationIcon::icon(record.icon));
    }
    rebuildRows();
}

QList<RunningAppRecord> RunningAppPickerView::filteredApps() const {
    return RunningAppCatalog::filtered(apps_, existingBundleIds_, searchText_);
}

void RunningAppPickerView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show by the program loads afresh; a restore by the window system keeps the list as it
    // was.
    if (!event->spontaneous()) {
        loadRunningApps();
    }
}

void RunningAppPickerView::rebuildRows() {
    // This deletes the items, so no pointer to a row may be kept across a rebuild.
    rows_->clear();
    for (const RunningAppRecord& record : filteredApps()) {
        // Passing rows_ as the parent appends the item to the list, which then owns it.
        auto* item = new QListWidgetItem(icons_.value(record.bundleId), record.name, rows_);
        item->setData(Qt::UserRole, record.bundleId);
        item->setToolTip(record.name);
    }
}

} // namespace velmora
