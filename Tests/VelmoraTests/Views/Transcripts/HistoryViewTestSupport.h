/*
 * Gives Transcripts tests a real library on disk and a real view, while time, clipboard and import
 * progress stay in the test's hands. A test calls openLibrary(), adds records and then calls
 * showView(); the manager has to exist first, because add() and environment() dereference it. Two
 * sources of time are moved separately: the manual clock fires delays and ticks, while wallClock
 * is what the view reads as the present. The lookup helpers return visible widgets, so null means
 * "not on screen", even if the widget exists.
 */
#pragma once

#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistoryView.h"
#include "Velmora/Views/Transcripts/TranscriptDetailView.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace velmora::test {

// How a test record differs from a plain English Whisper note.
struct HistoryRecordOptions {
    // Tests fill these by name, as in {.rawText = ..., .isFavorite = true}. C++ accepts such names
    // in declaration order only, so moving a field can break callers.
    std::optional<QString> rawText{};
    std::optional<QString> language = QStringLiteral("en");
    double duration = 30;
    QString backend = QStringLiteral("Whisper");
    std::optional<QString> audio{};
    TranscriptQualityState quality = TranscriptQualityState::good;
    std::optional<QString> revisionSummary{};
    std::optional<QString> modeName{};
    bool isAIEnhanced = false;
    bool isFavorite = false;
};

// A real library in the test process's own data folder, and a Transcripts
// workspace over it seen on 30 April 2026 at 15:00 in Berlin, in English
// (United States), with a manual clock and a recorded clipboard.
class HistoryViewFixture : public testing::Test {
protected:
    using RecordOptions = HistoryRecordOptions;

    // Declared before `now`, which is built from it. Berlin is on summer time on that day, so
    // `now` is 13:00 UTC.
    static inline const QTimeZone berlin{"Europe/Berlin"};
    static inline const QDateTime now{QDate(2026, 4, 30), QTime(15, 0), berlin};

    // Clears what an earlier run may have left if it ended before its TearDown. A class that
    // overrides this has to call it before it creates a store.
    void SetUp() override { std::filesystem::remove_all(locations.applicationSupportDirectory); }
    // The view uses the manager, and the manager works on files in the data folder, so they go in
    // that order and the folder last.
    void TearDown() override {
        view.reset();
        manager.reset();
        std::filesystem::remove_all(locations.applicationSupportDirectory);
    }

    TranscriptionHistoryManager& openLibrary() {
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.dataLocations = locations;
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        // The manager's present is fixed at `now`; moving wallClock changes what the view reads,
        // not this.
        dependencies.now = [] {
            return now.toUTC();
        };
        manager = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        return *manager;
    }

    // Needs openLibrary() first. The time is stored in UTC, so callers can pass Berlin times.
    // value() throws if the library gives no record back.
    TranscriptionRecord add(const QString& text, const QDateTime& createdAt,
                            const RecordOptions& options = {}) {
        TranscriptionRecord record =
            manager
                ->addRecord(text, options.rawText, options.language, options.duration,
                            options.backend, std::nullopt, options.audio, options.quality,
                            std::nullopt, options.revisionSummary, options.modeName,
                            options.isAIEnhanced, createdAt.toUTC())
                .value();
        // addRecord() takes no favourite flag, so it is set by a second step and the record is
        // read again; the copy made before the toggle would still lack it.
        if (options.isFavorite) {
            manager->toggleFavorite(record);
            record = manager->record(record.id).value();
        }
        return record;
    }

    // The callbacks capture the fixture, so the view has to be gone before it is. The default
    // process environment is an empty one: variables set in the shell that runs the tests do not
    // reach the view unless a test passes them in.
    HistoryView::Environment environment(QProcessEnvironment process = {}) {
        return HistoryView::Environment{
            .historyManager = *manager,
            .historyShortcutStore = historyShortcuts,
            .interfaceShortcutStore = interfaceShortcuts,
            .clock = clock,
            .now = [this] { return wallClock.toUTC(); },
            .timeZone = berlin,
            .dates =
                LocalizedDateFormatter{QLocale(QLocale::English, QLocale::UnitedStates), berlin},
            .hotkeyDisplay = [] { return QStringLiteral("Alt+Space"); },
            .reduceMotion = false,
            .process = std::move(process),
            .copyText = [this](const QString& text) { copied.append(text); },
            .importProgress = [this] { return importProgress; },
            .desktop = DesktopActions::standard(),
        };
    }

    // Turns the event loop until the window is visible, since visible() and the helpers built on
    // it would find nothing before that. A second call replaces the earlier view.
    HistoryView& showView(HistoryView::Environment viewEnvironment, QSize size = {1100, 760}) {
        view = std::make_unique<HistoryView>(std::move(viewEnvironment));
        view->resize(size);
        view->show();
        dantrel::test::runEventLoopUntil([this] { return view->isVisible(); });
        return *view;
    }
    HistoryView& showView() { return showView(environment()); }

    // Searches the whole tree under the view, sheets included. Several widgets may share a name,
    // for instance one that is hidden beside its replacement; the first one on screen is returned.
    template <typename Widget>
    Widget* visible(const QString& name) const {
        for (Widget* widget : view->findChildren<Widget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // The rows of the list as shown now, and the one showing `preview`.
    QList<HistoryRow*> rows() const {
        QList<HistoryRow*> result;
        // Call this only while the list is on screen: with an empty state in its place the lookup
        // gives null. The cast drops the day headers, which stand among the same widgets.
        for (QWidget* widget : visible<HistoryRecordList>("historyRecordList")->visibleWidgets()) {
            if (auto* row = qobject_cast<HistoryRow*>(widget)) {
                result.append(row);
            }
        }
        return result;
    }
    HistoryRow* row(const QString& preview) const {
        for (HistoryRow* candidate : rows()) {
            // Compares the record's whole text, not the text drawn in the row. With equal texts
            // the first row in list order is returned.
            if (candidate->inputs().record.text == preview) {
                return candidate;
            }
        }
        return nullptr;
    }
    TranscriptDetailView* detail() const {
        return visible<TranscriptDetailView>("transcriptDetailSheet");
    }
    QMessageBox* alert(const QString& name) const { return visible<QMessageBox>(name); }

    const DesignSystemScope design;
    // Declared ahead of the shortcut stores, which build their file paths from it. The view comes
    // last, so it would be destroyed first even without TearDown().
    QTemporaryDir folder;
    VelmoraDataLocations locations = VelmoraDataLocations::resolve(FileOperations::standard());
    dantrel::test::ManualClock clock;
    QDateTime wallClock = now;
    HistoryShortcutStore historyShortcuts{
        std::make_shared<UserDefaultsStore>(folder.filePath("history.json")),
        QStringLiteral("historyShortcuts")};
    InterfaceShortcutStore interfaceShortcuts{
        std::make_shared<UserDefaultsStore>(folder.filePath("interface.json")),
        QStringLiteral("interfaceShortcuts")};
    QStringList copied;
    std::optional<TranscriptImportProgress> importProgress;
    std::unique_ptr<TranscriptionHistoryManager> manager;
    std::unique_ptr<HistoryView> view;
};

} // namespace velmora::test
