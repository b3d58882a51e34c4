// Typing into the Transcripts search of a library of 10,000 records: once the
// typing pauses (the search's debounce fires, 0.3 s after the last key), the
// list must show the matches within 50 ms. Measured in the real workspace
// over the library manager on a saved SQLite library, its debounce counted on
// the machine's clock, until the list's rows on screen are its matches. The
// manual time, "median_ms" and "slowest_ms" are from the debounce firing;
// "last_key_median_ms" and "last_key_slowest_ms" are the whole wait from the
// last key press, pause included. The query is a word (found through the
// search index) or two letters (read from the newest rows); for scale, the
// same over 18 records. Between runs Escape empties the search and the whole
// list is read and laid out again, untimed.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Transcripts/HistoryRecordList.h"
#include "Velmora/Views/Transcripts/HistoryRow.h"
#include "Velmora/Views/Transcripts/HistoryView.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace velmora;

const QTimeZone berlin("Europe/Berlin");
const QDateTime now(QDate(2026, 4, 30), QTime(15, 0), berlin);

// Every second record, the newest not among them, mentions the quartz
// order; "tz" is found in no other word.
QString textOf(int number) {
    return QStringLiteral("Note %1 on the launch plan%2. ")
               .arg(number)
               .arg(number % 2 == 1 ? QStringLiteral(" and the quartz order") : QString()) +
           QStringLiteral("We went through the open questions one by one. ").repeated(4) +
           QStringLiteral("End of note %1.").arg(number);
}

// The machine's clock, noting when the last of its alarms went off: the
// library manager's only alarm is its search debounce, so that is the moment
// the typing's pause ended and the fetch began.
class PauseWatchingClock final : public ContinuousClock {
public:
    Instant now() const override { return clock_.now(); }
    std::unique_ptr<ClockAlarm> wakeAt(Instant deadline, std::function<void()> wake) override {
        return clock_.wakeAt(deadline, [this, wake = std::move(wake)] {
            lastWake_ = std::chrono::steady_clock::now();
            wake();
        });
    }

    void forgetWakes() { lastWake_.reset(); }
    const std::optional<std::chrono::steady_clock::time_point>& lastWake() const {
        return lastWake_;
    }

private:
    BootTimeClock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastWake_;
};

// How long the list took to show the matches, from the last key and from the
// debounce firing.
struct SearchAnswer {
    std::chrono::steady_clock::duration fromLastKey{};
    std::chrono::steady_clock::duration fromPauseEnd{};
};

// A saved library of `count` records, one every ten minutes back from now,
// and the Transcripts workspace over it at the main window's middle size.
class Workspace {
public:
    explicit Workspace(int count) {
        const std::filesystem::path file =
            folder_.filePath(QStringLiteral("VelmoraHistory.store")).toStdString();
        LibraryStore::openPersistent(file, *FileOperations::standard());
        {
            SqliteDatabase database = SqliteDatabase::openFile(QString::fromStdString(file));
            database.inTransaction([&] {
                for (int number = 0; number < count; ++number) {
                    TranscriptionRecordTable::insert(
                        database, TranscriptionRecord::make(
                                      textOf(number), std::nullopt, QStringLiteral("en"), 30,
                                      QStringLiteral("Whisper"), std::nullopt, std::nullopt,
                                      TranscriptQualityState::good, std::nullopt, std::nullopt,
                                      std::nullopt, false, now.toUTC().addSecs(-600LL * number)));
                }
            });
        }
        TranscriptionHistoryManager::Dependencies dependencies{.clock = managerClock_};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.store = LibraryStore::openPersistent(file, *FileOperations::standard()).store;
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        manager_ = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        view_ = std::make_unique<HistoryView>(HistoryView::Environment{
            .historyManager = *manager_,
            .historyShortcutStore = historyShortcuts_,
            .interfaceShortcutStore = interfaceShortcuts_,
            .clock = clock_,
            .now = [] { return now.toUTC(); },
            .timeZone = berlin,
            .dates =
                LocalizedDateFormatter{QLocale(QLocale::English, QLocale::UnitedStates), berlin},
            .desktop = DesktopActions::standard(),
        });
        view_->resize(1100, 750);
        view_->show();
        field_ = view_->findChild<QLineEdit*>(QStringLiteral("historySearchField"));
        list_ = view_->findChild<HistoryRecordList*>(QStringLiteral("historyRecordList"));
        field_->setFocus();
        settleOnWholeList();
    }

    // Types the query and times the list showing its matches; none when the
    // matches came without the debounce firing.
    std::optional<SearchAnswer> typeAndTime(const QString& query) {
        for (const QChar character : query.chopped(1)) {
            press(character);
        }
        managerClock_.forgetWakes();
        const auto lastKey = std::chrono::steady_clock::now();
        press(query.back());
        while (!showsMatchesOf(query)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const auto listed = std::chrono::steady_clock::now();
        const std::optional<std::chrono::steady_clock::time_point> pauseEnd =
            managerClock_.lastWake();
        if (!pauseEnd) {
            return std::nullopt;
        }
        return SearchAnswer{.fromLastKey = listed - lastKey, .fromPauseEnd = listed - *pauseEnd};
    }

    // Escape empties the search; the whole list is read and laid out.
    void settleOnWholeList() {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(field_, &escape);
        field_->setFocus();
        while (!manager_->isListComplete() || !list_->isFullyLaidOut() || firstRow() == nullptr) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    void press(QChar character) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(field_, &press);
        QCoreApplication::sendEvent(field_, &release);
    }

    HistoryRow* firstRow() const {
        for (QWidget* widget : list_->visibleWidgets()) {
            if (auto* row = qobject_cast<HistoryRow*>(widget)) {
                return row;
            }
        }
        return nullptr;
    }

    // The newest record matches no query: a first row that does is the
    // search's answer on screen.
    bool showsMatchesOf(const QString& query) const {
        const HistoryRow* row = firstRow();
        return row != nullptr && row->isVisible() &&
               row->inputs().record.text.contains(query, Qt::CaseInsensitive);
    }

    QTemporaryDir folder_;
    BootTimeClock clock_;
    PauseWatchingClock managerClock_;
    HistoryShortcutStore historyShortcuts_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("history.json"))),
        QStringLiteral("historyShortcuts")};
    InterfaceShortcutStore interfaceShortcuts_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("interface.json"))),
        QStringLiteral("interfaceShortcuts")};
    std::unique_ptr<TranscriptionHistoryManager> manager_;
    std::unique_ptr<HistoryView> view_;
    QLineEdit* field_ = nullptr;
    HistoryRecordList* list_ = nullptr;
};

void BM_PauseEndToListedMatches(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QString query = state.range(1) == 0 ? QStringLiteral("quartz") : QStringLiteral("tz");
    Workspace workspace(count);
    dantrel::bench::Timings fromPauseEnd;
    dantrel::bench::Timings fromLastKey;
    for (auto _ : state) {
        const std::optional<SearchAnswer> answer = workspace.typeAndTime(query);
        if (!answer) {
            state.SkipWithError("the matches were listed before the search's debounce fired");
            return;
        }
        fromPauseEnd.add(answer->fromPauseEnd);
        fromLastKey.add(answer->fromLastKey);
        state.SetIterationTime(std::chrono::duration<double>(answer->fromPauseEnd).count());
        workspace.settleOnWholeList();
    }
    // The target holds for every search, not only on average.
    state.counters["median_ms"] = fromPauseEnd.median();
    state.counters["slowest_ms"] = fromPauseEnd.maximum();
    state.counters["last_key_median_ms"] = fromLastKey.median();
    state.counters["last_key_slowest_ms"] = fromLastKey.maximum();
    state.SetLabel(QStringLiteral("%1 records, \"%2\"").arg(count).arg(query).toStdString());
}
BENCHMARK(BM_PauseEndToListedMatches)
    ->ArgNames({"records", "twoLetters"})
    ->ArgsProduct({dantrel::bench::BenchmarkRun::sizes({18, 10'000}), {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20));

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDesignSystem(application);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
