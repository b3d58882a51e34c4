// The meeting store at the size of a heavy user: a search over 5,000
// meetings of about 40 KB of searchable text each must stay under 150 ms,
// measured beside the sqlite3 shell running the same query on the same file
// (and, for reference, the scan the text index spares);
// enforcing the storage cap over 1,000 meeting folders of 4 files each must
// stay under 200 ms, measured beside `du -sb` walking the same tree.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/MeetingCaptureRecordTable.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Support/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using dantrel::bench::BenchmarkFolder;

// The processor time the finished children of this process used so far.
double childProcessorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto milliseconds = [](const timeval& time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Runs the command once per iteration and reports its processor time per
// run beside the wall-clock time.
void commandBenchmark(benchmark::State& state, const std::vector<std::string>& command) {
    const double before = childProcessorMilliseconds();
    for (auto _ : state) {
        dantrel::bench::run(command);
    }
    state.counters["child_cpu_ms"] =
        (childProcessorMilliseconds() - before) / double(state.iterations());
}
using velmora::MeetingCaptureRecord;

// 50 meetings in a smoke run.
const int meetingCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(5'000, 50);
constexpr int searchableBytes = 40'000;
// In every 1,000th meeting only: a search with few hits.
const QString rareWord = QStringLiteral("zebrafinch");

QString searchableText(int number, QRandomGenerator& generator) {
    QString text;
    text.reserve(searchableBytes + 16);
    while (text.size() < searchableBytes) {
        const int length = 2 + int(generator.bounded(8));
        for (int letter = 0; letter < length; ++letter) {
            text.append(QChar(u'a' + char16_t(generator.bounded(26))));
        }
        text.append(generator.bounded(40) == 0 ? QStringLiteral("é ") : QStringLiteral(" "));
    }
    if (number % 1'000 == 0) {
        text.insert(searchableBytes / 2, QStringLiteral(" Zebrafinch "));
    }
    return text;
}

// A saved library of 5,000 meetings, written once per run.
class LargeMeetingLibrary {
public:
    static LargeMeetingLibrary& shared() {
        static LargeMeetingLibrary library;
        return library;
    }
    fs::path storeFile() const { return folder_.path() / "VelmoraHistory.store"; }

private:
    LargeMeetingLibrary() {
        velmora::SqliteDatabase database =
            velmora::SqliteDatabase::openFile(QString::fromStdString(storeFile().string()));
        velmora::VelmoraMigrationPlan::migrate(database);
        QRandomGenerator generator(2024);
        const QDateTime start(QDate(2022, 1, 1), QTime(9, 0), QTimeZone::utc());
        database.inTransaction([&] {
            for (int number = 0; number < meetingCount; ++number) {
                MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
                    QStringLiteral("Meeting %1").arg(number), start.addSecs(qint64(number) * 3600),
                    std::nullopt, std::nullopt, velmora::MeetingCaptureStatus::ready, std::nullopt,
                    QStringLiteral("microphone+systemAudio"), std::nullopt);
                meeting.searchableText = searchableText(number, generator);
                velmora::MeetingCaptureRecordTable::insert(database, meeting);
            }
        });
    }
    BenchmarkFolder folder_{"meeting-store-benchmark"};
};

void BM_SearchRareWordIn5kMeetings(benchmark::State& state) {
    const std::shared_ptr<velmora::LibraryStore> library =
        velmora::LibraryStore::openPersistent(LargeMeetingLibrary::shared().storeFile(),
                                              *velmora::FileOperations::standard())
            .store;
    velmora::BootTimeClock clock;
    velmora::MeetingCaptureStore::Dependencies dependencies{.clock = clock};
    dependencies.store = library;
    velmora::MeetingCaptureStore store(std::move(dependencies));
    if (store.meetings().size() != meetingCount) {
        state.SkipWithError("not every meeting was listed");
    }
    // The query is set with its debounce never run: each iteration fetches
    // as the debounced search would.
    store.setSearchQuery(rareWord);
    for (auto _ : state) {
        store.fetchMeetings();
    }
    state.counters["hits"] = double(store.meetings().size());
}
BENCHMARK(BM_SearchRareWordIn5kMeetings)->Unit(benchmark::kMillisecond);

// The statement the store runs for the query, its values written in.
std::string shellStatement(const velmora::LibrarySearchFilter& filter) {
    QString condition = filter.condition;
    for (const QVariant& value : filter.values) {
        QString literal = value.toString();
        literal.replace(u'\'', QStringLiteral("''"));
        condition.replace(condition.indexOf(u'?'), 1, u'\'' + literal + u'\'');
    }
    return QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY createdAt DESC;")
        .arg(QLatin1String(velmora::VelmoraMigrationPlan::meetingRecordTable), condition)
        .toStdString();
}

void shellSearch(benchmark::State& state, const velmora::LibrarySearchFilter& filter) {
    const std::string file = LargeMeetingLibrary::shared().storeFile().string();
    commandBenchmark(
        state, {"sqlite3", "-readonly", "-cmd", ".output /dev/null", file, shellStatement(filter)});
}

// The same query, typed into the sqlite3 shell (process start included).
void BM_SqliteShellSearchRareWordIn5kMeetings(benchmark::State& state) {
    shellSearch(state,
                velmora::LibrarySearchFilter::matching(
                    rareWord, QLatin1String(velmora::VelmoraMigrationPlan::meetingFoldedTextColumn),
                    QLatin1String(velmora::VelmoraMigrationPlan::meetingSearchIndex)));
}
BENCHMARK(BM_SqliteShellSearchRareWordIn5kMeetings)->Unit(benchmark::kMillisecond);

// The query as a scan of every meeting's folded text, without the index.
void BM_SqliteShellScanRareWordIn5kMeetings(benchmark::State& state) {
    const QString column = QLatin1String(velmora::VelmoraMigrationPlan::meetingFoldedTextColumn);
    shellSearch(state, velmora::LibrarySearchFilter{
                           QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column),
                           {QStringLiteral("%") + rareWord.toLower() + QStringLiteral("%")}});
}
BENCHMARK(BM_SqliteShellScanRareWordIn5kMeetings)->Unit(benchmark::kMillisecond);

// What upgrading a library of the layout without the meeting search index
// costs once: the index built from the 5,000 stored meetings, on a copy of
// the library.
void BM_BuildMeetingSearchIndexOf5kMeetings(benchmark::State& state) {
    const fs::path original = LargeMeetingLibrary::shared().storeFile();
    const BenchmarkFolder folder("meeting-index-benchmark");
    const fs::path copy = folder.path() / "VelmoraHistory.store";
    fs::copy_file(original, copy);
    velmora::SqliteDatabase database =
        velmora::SqliteDatabase::openFile(QString::fromStdString(copy.string()));
    const QString rebuild =
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')")
            .arg(QLatin1String(velmora::VelmoraMigrationPlan::meetingSearchIndex));
    for (auto _ : state) {
        database.inTransaction([&] { database.execute(rebuild); });
    }
}
BENCHMARK(BM_BuildMeetingSearchIndexOf5kMeetings)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 meeting folders (100 in a smoke run) of two kind folders with two
// files each.
const int meetingFolderCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(1'000, 100);
class MeetingTree {
public:
    static MeetingTree& shared() {
        static MeetingTree tree;
        return tree;
    }
    const fs::path& base() const { return folder_.path(); }
    qint64 totalBytes() const { return totalBytes_; }

private:
    MeetingTree() {
        for (int meeting = 0; meeting < meetingFolderCount; ++meeting) {
            const fs::path folder =
                base() / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
            for (const char* kind : {"microphone", "systemAudio"}) {
                fs::create_directories(folder / kind);
                for (int file = 0; file < 2; ++file) {
                    const fs::path path = folder / kind / (std::to_string(file) + ".wav");
                    std::ofstream(path, std::ios::binary) << std::string(4'096, 'x');
                    totalBytes_ += 4'096;
                }
            }
        }
    }
    BenchmarkFolder folder_{"meeting-assets-benchmark"};
    qint64 totalBytes_ = 0;
};

// Every folder listed and measured; the total fits, so nothing is deleted.
void BM_EnforceCapOver1kMeetingFolders(benchmark::State& state) {
    const MeetingTree& tree = MeetingTree::shared();
    velmora::MeetingAssetStore::Options options;
    options.fileOperations = velmora::FileOperations::standard();
    options.baseDirectory = tree.base();
    options.maxTotalSizeBytes = tree.totalBytes();
    const velmora::MeetingAssetStore store(std::move(options));
    for (auto _ : state) {
        if (!store.enforceStorageLimit().isEmpty()) {
            state.SkipWithError("a folder was deleted");
        }
    }
    state.counters["bytes"] = double(store.currentDiskUsage());
}
BENCHMARK(BM_EnforceCapOver1kMeetingFolders)->Unit(benchmark::kMillisecond);

void BM_DuOver1kMeetingFolders(benchmark::State& state) {
    const std::string base = MeetingTree::shared().base().string();
    commandBenchmark(state, {"sh", "-c", "du -sb \"$0\" > /dev/null", base});
}
BENCHMARK(BM_DuOver1kMeetingFolders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
