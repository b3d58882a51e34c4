/*
 * Builds the Transcripts workspace as a column of sections and keeps it in step with the history
 * manager. The manager's record and persistence signals, the playback controller and the view's
 * own setters lead to refresh(), which reads the current state and updates the sections, the list
 * and the detail; a changed query goes through showQuery() instead. refreshContent() decides
 * between list, empty state and no-match view. List entries hold positions in the manager's
 * records, while selection, viewing, editing and deletion are held as ids and resolved on use, so
 * a record that has gone is noticed.
 */
#include "HistoryView.h"

#include "HistoryAudioPlayerController.h"
#include "HistoryEmptyState.h"
#include "HistoryFilterChips.h"
#include "HistoryKeyboardCommands.h"
#include "HistoryNoMatchView.h"
#include "HistoryRecordList.h"
#include "HistoryRow.h"
#include "HistorySearchBar.h"
#include "HistorySectionHeader.h"
#include "HistoryStatsBar.h"
#include "HistoryWorkspaceHeader.h"
#include "PersistenceRecoveryBanner.h"
#include "TranscriptDetailView.h"
#include "TranscriptImportProgressCard.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/VLBlockColumn.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspaceListing.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Presentation/FormatDuration.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Every section (heading, search field, totals, chips, the list) keeps this
// far from the workspace's sides, so all of them start at one left edge.
constexpr int sectionInset = VLSpacing::medium;
// The list reaches past those edges by its rows' padding, so the rows' text
// starts at them.
constexpr int listBleed = 2 * HistoryRow::horizontalPadding;

} // namespace

HistoryView::HistoryView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(std::move(environment))
    , playback_(new HistoryAudioPlayerController(environment_.audioPlayerFactory, this)) {
    requiredService(environment_.desktop, "desktop actions");
    setObjectName(QStringLiteral("historyView"));
    VLSheet::fillBackground(*this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    VLBlockColumn::mark(*this);

    // Each call appends to the column, so the order of these calls is the order on screen. The
    // import and banner holders are created hidden in their places, and refresh() fills them when
    // there is something to show.
    buildHeader();
    importHolder_ = addHolder(QMargins(sectionInset, 0, sectionInset, 8));
    importHolder_->hide();
    buildSearchBar();
    bannerHolder_ = addHolder(QMargins(sectionInset, 8, sectionInset, 0));
    bannerHolder_->hide();
    buildStatsBar();
    buildFilterChips();
    buildContent();

    // The commands read the selection when they run, not now, so they act on whatever is selected
    // at that moment and do nothing without a selection.
    const HistoryKeyboardCommands commands{
        environment_.historyShortcutStore,
        [this] { searchBar_->focusField(); },
        [this] {
            if (const std::optional<TranscriptionRecord> record = resolve(selectedRecordID_)) {
                copy(record->text);
            }
        },
        [this] {
            if (selectedRecordID_) {
                askToDelete(*selectedRecordID_);
            }
        },
    };
    commands.body(*this);
    connectManager();
    // A row is told at creation whether it is playing, so a change of the playing record has to go
    // through the list again.
    connect(playback_, &HistoryAudioPlayerController::playingRecordIDChanged, this,
            &HistoryView::refresh);
    refresh();
    // What the workspace shows when it opens is there at once; later
    // changes move.
    animatesChanges_ = true;
}

HistoryView::~HistoryView() = default;

// The two stretches leave index 1 as the place between them. addSection(), refreshImportCard() and
// refreshBanner() insert their widget there with a stretch factor of 1, so it takes the width up
// to its maximum and the stretches share the rest. Adding another item before it would put those
// insertions off centre.
QWidget* HistoryView::addHolder(const QMargins& padding) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    // Sections sit centred in the workspace, at most the content width.
    row->addStretch(0);
    row->addStretch(0);
    column_->addWidget(holder);
    return holder;
}

QWidget* HistoryView::addSection(QWidget* section, const QMargins& padding) {
    QWidget* holder = addHolder(padding);
    static_cast<QHBoxLayout*>(holder->layout())->insertWidget(1, section, 1);
    fitToContentWidth(*section);
    // Remembered so that applyContentWidth() can fit the section again when the view is resized.
    sections_.append(section);
    return holder;
}

void HistoryView::buildHeader() {
    addSection(new HistoryWorkspaceHeader(
                   [this] {
                       if (environment_.importRecording) {
                           environment_.importRecording();
                       }
                   },
                   this),
               QMargins(sectionInset, 24, sectionInset, 12));
}

void HistoryView::buildSearchBar() {
    TranscriptionHistoryManager& manager = environment_.historyManager;
    // A typed query makes a round trip: it goes to the manager, whose searchQueryChanged leads to
    // showQuery() and back to setQuery(), which finds the same text and leaves the field alone.
    searchBar_ = new HistorySearchBar(
        manager.searchQuery(), [&manager](const QString& query) { manager.setSearchQuery(query); },
        environment_.clock, this);
    addSection(searchBar_, QMargins(sectionInset, 4, sectionInset, 0));
}

void HistoryView::buildStatsBar() {
    statsBar_ = new HistoryStatsBar(
        {
            [this](TranscriptExportFormat format) { exportRecords(recordsForExport(), format); },
            [this] { askToDeleteAll(); },
        },
        environment_.historyManager.totalRecordings(), environment_.historyManager.totalWords(),
        formatDuration(environment_.historyManager.totalDuration()), environment_.clock, this);
    statsHolder_ = addSection(statsBar_, QMargins(sectionInset, 12, sectionInset, 12));
    // Starts presented if there are records already, so the first refresh() has nothing to reveal.
    statsTransition_ = new VLAnimatedVisibility(*statsHolder_, VLTransition::opacity(),
                                                !environment_.historyManager.records().isEmpty(),
                                                environment_.clock);
}

void HistoryView::buildFilterChips() {
    filterChips_ = new HistoryFilterChips(
        dateFilter_, showFavoritesOnly_,
        [this](HistoryDateFilter filter) { setDateFilter(filter); },
        [this](bool favoritesOnly) { setShowFavoritesOnly(favoritesOnly); }, environment_.clock,
        this);
    chipsHolder_ = addSection(filterChips_, QMargins(sectionInset, 0, sectionInset, 4));
    // The chips come down from the top; under reduced motion they only fade.
    chipsTransition_ = new VLAnimatedVisibility(*chipsHolder_,
                                                VLTransition::moveAndFade(VLTransition::Edge::top)
                                                    .forReducedMotion(environment_.reduceMotion),
                                                !environment_.historyManager.records().isEmpty(),
                                                environment_.clock);
}

void HistoryView::buildContent() {
    contentHolder_ = new QWidget(this);
    auto* layout = new QVBoxLayout(contentHolder_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column_->addWidget(contentHolder_, 1);

    // The list asks for widgets and heights through these two callbacks. They must agree on what
    // an entry is: a title when sectionTitle is set, otherwise a record.
    list_ = new HistoryRecordList(
        [this](const HistoryListEntry& entry, QWidget* parent) {
            return makeListWidget(entry, parent);
        },
        [this](const HistoryListEntry& entry, int width) { return listEntryHeight(entry, width); },
        contentHolder_);
    listHolder_ = new QWidget(contentHolder_);
    auto* row = new QHBoxLayout(listHolder_);
    // Each margin is one row padding short of sectionInset, and listBleed gives the list those two
    // paddings back as width. A row's text then starts at (sectionInset - padding) + padding,
    // which is sectionInset again.
    row->setContentsMargins(sectionInset - HistoryRow::horizontalPadding, 8,
                            sectionInset - HistoryRow::horizontalPadding, 8);
    row->setSpacing(0);
    row->addStretch(0);
    row->addWidget(list_, 1);
    fitToContentWidth(*list_, listBleed);
    row->addStretch(0);
    layout->addWidget(listHolder_);
    listHolder_->hide();
}

void HistoryView::connectManager() {
    TranscriptionHistoryManager& manager = environment_.historyManager;
    connect(&manager, &TranscriptionHistoryManager::recordsChanged, this, &HistoryView::refresh);
    connect(&manager, &TranscriptionHistoryManager::searchQueryChanged, this,
            &HistoryView::showQuery);
    connect(&manager, &TranscriptionHistoryManager::persistenceModeChanged, this,
            &HistoryView::refresh);
}

// The order matters. The retranscription targets are read first because makeListWidget() hands
// them to the rows, and stale ids are dropped before the list and the detail are brought up to
// date, so neither works from a record that no longer exists.
void HistoryView::refresh() {
    readRetranscriptionTargets();
    dropStaleRecords();
    refreshImportCard();
    searchBar_->setQuery(environment_.historyManager.searchQuery());
    refreshBanner();
    TranscriptionHistoryManager& manager = environment_.historyManager;
    const bool hasRecords = !manager.records().isEmpty();
    // The bar and the chips follow the fetched list, not the filtered one.
    present(*statsTransition_, hasRecords);
    present(*chipsTransition_, hasRecords);
    statsBar_->setTotals(manager.totalRecordings(), manager.totalWords(),
                         formatDuration(manager.totalDuration()));
    filterChips_->setFilters(dateFilter_, showFavoritesOnly_);
    refreshContent();
    refreshDetail();
}

void HistoryView::showQuery() {
    searchBar_->setQuery(environment_.historyManager.searchQuery());
    // The empty state names the query; a list waits for its fetch.
    if (content_ != Content::list) {
        refreshContent();
    }
}

// Each id is tested on its own, as the selected, viewed, edited and to-be-deleted record can be
// four different ones. A record that still resolves keeps its selection and its open sheet through
// a refresh.
void HistoryView::dropStaleRecords() {
    if (selectedRecordID_ && !resolve(selectedRecordID_)) {
        selectedRecordID_.reset();
    }
    if (viewingRecordID_ && !resolve(viewingRecordID_)) {
        closeDetail();
    }
    if (editingRecordID_ && !resolve(editingRecordID_)) {
        closeEditSheet();
    }
    if (recordToDeleteID_ && !resolve(recordToDeleteID_)) {
        // The id is emptied before reject(), so whatever the closing dialog sets off finds no
        // deletion pending.
        recordToDeleteID_.reset();
        if (deleteConfirmation_) {
            deleteConfirmation_->reject();
        }
    }
}

void HistoryView::refreshImportProgress() {
    refreshImportCard();
}

// No progress, or no provider of it, removes the card and hides its holder, so its margins take no
// room. While progress lasts one card is kept and updated instead of being built again for every
// step.
void HistoryView::refreshImportCard() {
    const std::optional<TranscriptImportProgress> progress =
        environment_.importProgress ? environment_.importProgress() : std::nullopt;
    if (!progress) {
        if (importCard_) {
            discard(importCard_);
            importCard_ = nullptr;
        }
        importHolder_->hide();
        return;
    }
    if (importCard_) {
        if (importCard_->progress() != *progress) {
            importCard_->setProgress(*progress);
        }
    } else {
        importCard_ = new TranscriptImportProgressCard(*progress, environment_.now,
                                                       environment_.clock, importHolder_);
        fitToContentWidth(*importCard_);
        auto* row = static_cast<QHBoxLayout*>(importHolder_->layout());
        row->insertWidget(1, importCard_, 1);
        importCard_->show();
    }
    importHolder_->show();
}

void HistoryView::refreshBanner() {
    TranscriptionHistoryManager& manager = environment_.historyManager;
    const std::optional<QString> message = manager.persistenceIssueMessage();
    if (!message) {
        if (banner_) {
            discard(banner_);
            banner_ = nullptr;
        }
        bannerHolder_->hide();
        return;
    }
    // One banner is kept for as long as the manager reports an issue; repeated refreshes do not
    // rebuild it under the user's pointer.
    if (!banner_) {
        banner_ = new PersistenceRecoveryBanner(
            manager, *message,
            [this] {
                NavigationEnvironment::of(*this).showSettingsTab(SettingsWindowTab::advanced);
            },
            environment_.now, bannerHolder_);
        fitToContentWidth(*banner_);
        static_cast<QHBoxLayout*>(bannerHolder_->layout())->insertWidget(1, banner_, 1);
        banner_->show();
    }
    bannerHolder_->show();
}

void HistoryView::refreshContent() {
    TranscriptionHistoryManager& manager = environment_.historyManager;
    const HistoryWorkspaceListing::Calendar calendar{environment_.now(), environment_.timeZone};
    // Three records of which none is a favourite, with favourites only switched on, give an empty
    // `filtered`: that is noMatch once the list is complete, but an empty list while more records
    // are still being read.
    Content next = Content::list;
    QList<qsizetype> filtered;
    // While the rest of the list is being read, its newest records may all
    // miss: the list stays empty until the rest tells.
    if (manager.records().isEmpty()) {
        next = manager.isListComplete() ? Content::empty : Content::list;
    } else {
        // These are positions in manager.records(), not copies. They hold until the records
        // change, and recordsChanged then leads back here to compute them anew.
        filtered = HistoryWorkspaceListing::filteredRecords(manager.records(), dateFilter_,
                                                            showFavoritesOnly_, calendar);
        if (filtered.isEmpty() && manager.isListComplete()) {
            next = Content::noMatch;
        }
    }
    auto* layout = static_cast<QVBoxLayout*>(contentHolder_->layout());
    // Whatever no longer applies leaves before the next content is put in, so at most one of the
    // empty state and the no-match view is current.
    if (next != Content::empty && emptyState_) {
        dismissEmptyState();
    }
    if (next != Content::noMatch && noMatch_) {
        discard(noMatch_);
        noMatch_ = nullptr;
    }
    listHolder_->setVisible(next == Content::list);
    switch (next) {
    case Content::empty:
        showEmptyState(*layout);
        // The entries are cleared although the list is hidden: old ones would keep positions that
        // the records no longer have.
        list_->setEntries({});
        break;
    case Content::noMatch:
        if (!noMatch_) {
            noMatch_ = new HistoryNoMatchView([this] { clearFilters(); }, contentHolder_);
            fitToContentWidth(*noMatch_);
            layout->addWidget(noMatch_, 1, Qt::AlignHCenter);
            noMatch_->show();
        }
        list_->setEntries({});
        break;
    case Content::list: {
        // Flattens the day groups into one sequence, each title ahead of its records. Two days
        // holding the records 0, 1 and 2 become title, 0, 1, title, 2. A title carries -1, which
        // is no valid position, so sectionTitle has to be tested before recordPosition is used.
        QList<HistoryListEntry> entries;
        for (const HistoryWorkspaceListing::DayGroup& group :
             HistoryWorkspaceListing::groupedRecords(manager.records(), filtered, calendar)) {
            entries.append(HistoryListEntry{group.label, -1});
            for (const qsizetype position : group.records) {
                entries.append(HistoryListEntry{std::nullopt, position});
            }
        }
        list_->setEntries(std::move(entries));
        break;
    }
    // `next` takes one of the other three values above, so this case has nothing to do.
    case Content::none:
        break;
    }
    content_ = next;
}

// The card, the banner and the no-match view come and go, so they are not in sections_ and are
// fitted here if they exist. They are also fitted when created, since no resize need follow.
void HistoryView::applyContentWidth() {
    for (QWidget* section : std::as_const(sections_)) {
        fitToContentWidth(*section);
    }
    for (QWidget* section : {static_cast<QWidget*>(importCard_), static_cast<QWidget*>(banner_),
                             static_cast<QWidget*>(noMatch_)}) {
        if (section) {
            fitToContentWidth(*section);
        }
    }
    if (list_) {
        fitToContentWidth(*list_, listBleed);
    }
}

// animatesChanges_ is false until the constructor's own refresh() has run, so that first pass sets
// the final state without motion.
void HistoryView::present(VLAnimatedVisibility& section, bool presented) const {
    if (animatesChanges_) {
        section.setPresented(presented, VLAnimation::quick());
    } else {
        section.setPresentedImmediately(presented);
    }
}

// The callers use the result without a null check, so an empty state must have its transition as a
// direct child. The search stops at direct children to keep from picking up a transition deeper
// inside.
VLAnimatedVisibility* HistoryView::transitionOf(QWidget& emptyState) {
    return emptyState.findChild<VLAnimatedVisibility*>(QString(), Qt::FindDirectChildrenOnly);
}

// Keeps, revives or replaces the empty state, in that order. The same query keeps the present
// widget, so repeated refreshes do not restart its entrance.
void HistoryView::showEmptyState(QVBoxLayout& layout) {
    const QString& query = environment_.historyManager.searchQuery();
    if (emptyState_ && emptyStateQuery_ == query) {
        return;
    }
    if (!emptyState_ && leavingEmptyState_ && leavingEmptyStateQuery_ == query &&
        transitionOf(*leavingEmptyState_)->isTransitioning()) {
        // Still on its way out: it turns around where it stands.
        emptyState_ = leavingEmptyState_;
        emptyStateQuery_ = query;
        leavingEmptyState_ = nullptr;
        transitionOf(*emptyState_)->setPresented(true, VLAnimation::quick());
        return;
    }
    if (leavingEmptyState_) {
        discard(leavingEmptyState_);
        leavingEmptyState_ = nullptr;
    }
    // The other variant grows in along the gentle curve; a first empty
    // state along the quick one, with the rest of the column. Another query
    // of the same variant only changes the text.
    const bool replacing = emptyState_ != nullptr;
    // The variant depends on whether there is a query at all. Going from no query to "ab" is a
    // change of variant and animates; going from "ab" to "abc" replaces the widget too, but shows
    // the new one at once, so typing does not flicker.
    const bool variantChange = replacing && emptyStateQuery_.isEmpty() != query.isEmpty();
    if (emptyState_) {
        // The old widget is hidden here, so it gives up its place in the layout before its
        // successor is added.
        discard(emptyState_);
    }
    emptyStateQuery_ = query;
    emptyState_ = new HistoryEmptyState(
        emptyStateQuery_, environment_.hotkeyDisplay ? environment_.hotkeyDisplay() : QString(),
        environment_.reduceMotion, contentHolder_);
    layout.addWidget(emptyState_, 1);
    // Created as not presented, so that the entrance below has a hidden state to start from.
    auto* transition =
        new VLAnimatedVisibility(*emptyState_,
                                 VLTransition::scaleAndFade(HistoryEmptyState::transitionScale)
                                     .forReducedMotion(environment_.reduceMotion),
                                 false, environment_.clock);
    if (!animatesChanges_ || (replacing && !variantChange)) {
        transition->setPresentedImmediately(true);
    } else {
        transition->setPresented(true,
                                 variantChange ? VLAnimation::gentle() : VLAnimation::quick());
    }
}

// At most one empty state is on its way out. An earlier one still leaving is dropped at once, so
// two never fade over each other.
void HistoryView::dismissEmptyState() {
    if (leavingEmptyState_) {
        discard(leavingEmptyState_);
    }
    if (animatesChanges_) {
        // It fades and shrinks away while the list takes its place, then goes.
        leavingEmptyState_ = emptyState_;
        // Kept so that showEmptyState() can tell whether the leaving widget still has the right
        // text and may be turned around.
        leavingEmptyStateQuery_ = emptyStateQuery_;
        transitionOf(*emptyState_)->leaveAndDelete(VLAnimation::quick());
    } else {
        discard(emptyState_);
    }
    emptyState_ = nullptr;
}

// Deferred deletion matters where a widget brings about its own removal: the no-match view calls
// clearFilters(), which refreshes and arrives here with that same view, and deleting it directly
// would destroy it inside its own callback.
void HistoryView::discard(QWidget* widget) {
    // Hidden at once; deleted once the event that replaced it is done.
    widget->hide();
    widget->deleteLater();
}

void HistoryView::fitToContentWidth(QWidget& section, int bleed) const {
    // Never narrower than the narrowest content width, so a window narrower
    // than that keeps it; otherwise exactly the content width, which the
    // window always has room for. A fixed width would keep the window from
    // shrinking. A section that bleeds is that much wider, half on each side.
    const int width = static_cast<int>(contentWidth_);
    section.setMinimumWidth(
        std::min(width, static_cast<int>(HistoryWorkspaceListing::contentWidth(0))) + bleed);
    section.setMaximumWidth(width + bleed);
    // Expanding makes the section take the room up to its maximum; its vertical policy stays as
    // the section chose it.
    section.setSizePolicy(QSizePolicy::Expanding, section.sizePolicy().verticalPolicy());
}

QWidget* HistoryView::makeListWidget(const HistoryListEntry& entry, QWidget* parent) {
    if (entry.sectionTitle) {
        return new HistorySectionHeader(*entry.sectionTitle, parent);
    }
    // The position is good for this call only, since records move as others come and go. The
    // actions below therefore capture the id and look the record up again.
    const TranscriptionRecord record = environment_.historyManager.records()[entry.recordPosition];
    const QUuid id = record.id;
    // The values follow the order of the fields in HistoryRow::Inputs. Four of them are bools in a
    // row, so two swapped by mistake would still compile.
    HistoryRow::Inputs inputs{
        record,
        selectedRecordID_ == id,
        canPlayAudio(record),
        playback_->playingRecordID() == id,
        retranscribingRecordID_ == id,
        targetsFor(record),
    };
    // Wraps an action so that it gets the record as it is when the control is used, not as it was
    // when the row was built. If the record has gone by then, nothing happens.
    const auto withRecord = [this, id](auto action) {
        return [this, id, action] {
            if (const std::optional<TranscriptionRecord> current = resolve(id)) {
                action(*current);
            }
        };
    };
    HistoryRow::Actions actions{
        .onSelect = [this, id] { selectAndView(id); },
        .onView = [this, id] { selectAndView(id); },
        .onCopy = withRecord([this](const TranscriptionRecord& current) { copy(current.text); }),
        .onExport =
            [this, id](TranscriptExportFormat format) {
                if (const std::optional<TranscriptionRecord> current = resolve(id)) {
                    exportRecords({*current}, format);
                }
            },
        .onEdit = [this, id] { startEditing(id); },
        .onDelete = [this, id] { askToDelete(id); },
        .onToggleFavorite = withRecord([this](const TranscriptionRecord& current) {
            environment_.historyManager.toggleFavorite(current);
        }),
        .onTogglePlayback =
            withRecord([this](const TranscriptionRecord& current) { togglePlayback(current); }),
        .onRetranscribe =
            [this, id](const HistoryRetranscriptionTarget& target) {
                if (const std::optional<TranscriptionRecord> current = resolve(id)) {
                    retranscribe(*current, target);
                }
            },
        .onRevealAudio =
            withRecord([this](const TranscriptionRecord& current) { revealAudio(current); }),
        .onRecoveryAction =
            [this](const RecordingRecoveryAction& action) {
                NavigationEnvironment::of(*this).open(action);
            },
    };
    return new HistoryRow(std::move(inputs), std::move(actions), environment_.dates,
                          environment_.clock, parent);
}

// Has to match what makeListWidget() builds for the same entry, as the height is computed without
// the widget. The spacing is part of the entry's height, so a row measured at 60 takes 61.
int HistoryView::listEntryHeight(const HistoryListEntry& entry, int width) {
    constexpr int entrySpacing = 1;
    if (entry.sectionTitle) {
        return HistorySectionHeader::preferredHeight() + entrySpacing;
    }
    return rowHeights_.of(environment_.historyManager.records()[entry.recordPosition], width) +
           entrySpacing;
}

// Applies the same filter as refreshContent(), but returns copies of the records, which stay
// usable when the manager's list changes.
QList<TranscriptionRecord> HistoryView::filteredRecords() const {
    const TranscriptionRecordList& records = environment_.historyManager.records();
    QList<TranscriptionRecord> kept;
    for (const qsizetype position :
         HistoryWorkspaceListing::filteredRecords(records, dateFilter_, showFavoritesOnly_,
                                                  {environment_.now(), environment_.timeZone})) {
        kept.append(records[position]);
    }
    return kept;
}

QList<TranscriptionRecord> HistoryView::recordsForExport() const {
    // Comes first because the list may still be partly read, and an export taken before that would
    // lack the remaining records.
    environment_.historyManager.completeList();
    if (dateFilter_ == HistoryDateFilter::all && !showFavoritesOnly_ &&
        environment_.historyManager.searchQuery().isEmpty()) {
        return environment_.historyManager.records().toList();
    }
    return filteredRecords();
}

const QList<HistoryListEntry>& HistoryView::listEntries() const {
    return list_->entries();
}

// An empty result means either that no id was given or that the manager has no such record.
// dropStaleRecords() tests for the id first to tell the two apart.
std::optional<TranscriptionRecord> HistoryView::resolve(const std::optional<QUuid>& id) const {
    if (!id) {
        return std::nullopt;
    }
    return environment_.historyManager.record(*id);
}

bool HistoryView::canPlayAudio(const TranscriptionRecord& record) const {
    return environment_.historyManager.playbackURL(record).has_value();
}

// The provider is asked once here and returns a function that is then called for each row. Without
// a provider that function is empty and targetsFor() returns an empty list.
void HistoryView::readRetranscriptionTargets() {
    targetsAsNow_ =
        environment_.retranscriptionTargets ? environment_.retranscriptionTargets() : nullptr;
}

QList<HistoryRetranscriptionTarget>
HistoryView::targetsFor(const TranscriptionRecord& record) const {
    return targetsAsNow_ ? targetsAsNow_(record) : QList<HistoryRetranscriptionTarget>{};
}

void HistoryView::copy(const QString& text) const {
    if (environment_.copyText) {
        environment_.copyText(text);
    } else {
        VLClipboard::copy(text);
    }
}

// An unchanged filter ends here. refresh() passes the filters to the chips, so this also stops a
// chip that reports the same value back from starting another round.
void HistoryView::setDateFilter(HistoryDateFilter filter) {
    if (dateFilter_ != filter) {
        dateFilter_ = filter;
        refresh();
    }
}

void HistoryView::setShowFavoritesOnly(bool favoritesOnly) {
    if (showFavoritesOnly_ != favoritesOnly) {
        showFavoritesOnly_ = favoritesOnly;
        refresh();
    }
}

void HistoryView::setRetranscribingRecordID(std::optional<QUuid> id) {
    if (retranscribingRecordID_ != id) {
        retranscribingRecordID_ = id;
        refresh();
    }
}

// The fields are set directly because setDateFilter() and setShowFavoritesOnly() would each
// refresh on their own, the first with the other filter still on. The refresh at the end covers
// the case where the query was empty already and the manager has no change to announce.
void HistoryView::clearFilters() {
    dateFilter_ = HistoryDateFilter::all;
    showFavoritesOnly_ = false;
    environment_.historyManager.setSearchQuery(QString());
    refresh();
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double width = HistoryWorkspaceListing::contentWidth(this->width());
    // Changing size limits triggers a new layout, so the sections are touched only when the
    // content width differs, not at every step of a resize.
    if (width != contentWidth_) {
        contentWidth_ = width;
        applyContentWidth();
    }
}

void HistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Models and keys may have changed while the view was away.
    if (std::exchange(stoppedPlaybackWhileHidden_, false)) {
        refresh();
    } else {
        readRetranscriptionTargets();
    }
    openScreenshotStagingRecordIfNeeded();
}

void HistoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A view being hidden, or torn down with its window, rebuilds nothing
    // now: stopping announces itself even when nothing played.
    const bool wasPlaying = playback_->playingRecordID().has_value();
    const QSignalBlocker quiet(playback_);
    playback_->stop();
    // The earlier value is kept, so a second hide with nothing playing does not lose a refresh
    // that is still owed.
    stoppedPlaybackWhileHidden_ = stoppedPlaybackWhileHidden_ || wasPlaying;
}

// Runs at each show, so a record already being viewed is left open. Otherwise the first
// AI-enhanced record in list order is opened, and without one nothing happens.
void HistoryView::openScreenshotStagingRecordIfNeeded() {
    if (ScreenshotStagingSupport::currentScene(environment_.process) != ScreenshotScene::cleanup ||
        viewingRecordID_) {
        return;
    }
    for (const TranscriptionRecord& record : environment_.historyManager.records()) {
        if (record.isAIEnhanced) {
            selectAndView(record.id);
            return;
        }
    }
}

} // namespace velmora
