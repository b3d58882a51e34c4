// The library store at the size of a long-used installation: 100,000
// transcription records of 200 words each. Adding a record must stay under
// 5 ms, opening the library (check, load, list) under 500 ms, and the
// loaded library under 200 MB of memory. A search, two letters typed
// included, must list its first records in under 100 ms; the rest follows
// on another thread (measured too, as is the whole search read at once, the
// way the library searched before).

#include "VelmoraCore/Library/LibrarySearchFilter.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/Records/VelmoraMigrationPlan.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Library/TranscriptionRecordTable.h"
#include "VelmoraCore/Platform/Sqlite/SqliteDatabase.h"
#include "VelmoraCore/Platform/Sqlite/SqliteStatementReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using velmora::LibraryStore;
using velmora::TranscriptionHistoryManager;
using velmora::TranscriptionRecord;

constexpr int recordCount = 100'000;
// Appears in every 10,000th record only: a search with few hits.
const QString rareWord = QStringLiteral("zebrafinch");

QStringList vocabulary() {
    QRandomGenerator generator(2024);
    QStringList words;
    for (int index = 0; index < 5000; ++index) {
        QString word;
        const int length = 2 + int(generator.bounded(8));
        for (int letter = 0; letter < length; ++letter) {
            word.append(QChar(u'a' + char16_t(generator.bounded(26))));
        }
        words.append(index % 50 == 0 ? word + QStringLiteral("é") : word);
    }
    return words;
}

TranscriptionRecord makeRecord(int number, const QStringList& words, QRandomGenerator& generator,
                               int wordsPerRecord = 200) {
    QStringList text;
    for (int word = 0; word < wordsPerRecord; ++word) {
        text.append(words[int(generator.bounded(qsizetype(words.size())))]);
    }
    if (number % 10'000 == 0) {
        text[wordsPerRecord / 2] = QStringLiteral("Zebrafinch");
    }
    return TranscriptionRecord::make(
        text.join(u' '), std::nullopt, QStringLiteral("en"), 42.0,
        QStringLiteral("Local (whisper.cpp)"), QStringLiteral("ggml-base.en"),
        QStringLiteral("%1.wav").arg(number), velmora::TranscriptQualityState::good, std::nullopt,
        std::nullopt, QStringLiteral("Default"), false,
        QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(qint64(number) * 60));
}

// A saved store of 100,000 records, written once per run: of 200 words
// each, or of 30 (a typical dictation).
class LargeLibrary {
public:
    static LargeLibrary& shared() {
        static LargeLibrary library(200);
        return library;
    }
    static LargeLibrary& ofShortDictations() {
        static LargeLibrary library(30);
        return library;
    }
    fs::path supportFolder() const { return fs::path(folder_.path().toStdString()); }
    fs::path storeFile() const { return supportFolder() / "VelmoraHistory.store"; }

private:
    // Written by a child process: the memory the writing allocates and frees
    // would otherwise stay in this process's heap and be reused when a
    // library loads, which a freshly started app cannot do.
    explicit LargeLibrary(int wordsPerRecord) {
        const pid_t writer = fork();
        if (writer == 0) {
            write(wordsPerRecord);
            std::_Exit(0);
        }
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the library of %d words per record was not written\n",
                         wordsPerRecord);
            std::abort();
        }
    }

    void write(int wordsPerRecord) const {
        velmora::SqliteDatabase database =
            velmora::SqliteDatabase::openFile(QString::fromStdString(storeFile().string()));
        velmora::VelmoraMigrationPlan::migrate(database);
        const QStringList words = vocabulary();
        QRandomGenerator generator(7);
        database.inTransaction([&] {
            for (int number = 0; number < recordCount; ++number) {
                velmora::TranscriptionRecordTable::insert(
                    database, makeRecord(number, words, generator, wordsPerRecord));
            }
        });
    }
    QTemporaryDir folder_;
};

std::unique_ptr<TranscriptionHistoryManager> openManager(const fs::path& supportFolder) {
    TranscriptionHistoryManager::Dependencies dependencies;
    dependencies.dataLocations = velmora::VelmoraDataLocations::make(supportFolder);
    dependencies.learnCorrection = [](const QString&, const QString&) {
    };
    return std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The growth of the process while a library loads, and its whole size then.
void memoryBenchmark(benchmark::State& state, const LargeLibrary& library) {
    for (auto _ : state) {
        const double before = residentMegabytes();
        const std::unique_ptr<TranscriptionHistoryManager> manager =
            openManager(library.supportFolder());
        state.counters["loaded_MB"] = residentMegabytes() - before;
        state.counters["process_resident_MB"] = residentMegabytes();
        // What the heap holds, loaded library included.
        const struct mallinfo2 info = mallinfo2();
        state.counters["heap_used_MB"] = double(info.uordblks + info.hblkhd) / 1e6;
    }
}

void BM_MemoryOf100kRecordsOf30Words(benchmark::State& state) {
    memoryBenchmark(state, LargeLibrary::ofShortDictations());
}
BENCHMARK(BM_MemoryOf100kRecordsOf30Words)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryOf100kRecordsOf200Words(benchmark::State& state) {
    memoryBenchmark(state, LargeLibrary::shared());
}
BENCHMARK(BM_MemoryOf100kRecordsOf200Words)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenLibraryOf100kRecords(benchmark::State& state) {
    const fs::path folder = LargeLibrary::shared().supportFolder();
    double loadedMegabytes = 0.0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        std::unique_ptr<TranscriptionHistoryManager> manager = openManager(folder);
        state.PauseTiming();
        loadedMegabytes = std::max(loadedMegabytes, residentMegabytes() - before);
        if (manager->records().size() != recordCount) {
            state.SkipWithError("the library did not load every record");
        }
        manager.reset();
        state.ResumeTiming();
    }
    // The growth of the process while the first library loaded.
    state.counters["loaded_MB"] = loadedMegabytes;
}
BENCHMARK(BM_OpenLibraryOf100kRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading that opening does, through fresh read-only connections:
// without (0) and with (1) SQLite checking the layout of every page it loads,
// as opening does to find damaged pages.
void BM_ReadEveryRecordOf100kRecords(benchmark::State& state) {
    const QString path = QString::fromStdString(LargeLibrary::shared().storeFile().string());
    const bool checkPages = state.range(0) != 0;
    const auto openReader = [&path, checkPages] {
        velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(path);
        if (checkPages) {
            database.execute(QStringLiteral("PRAGMA cell_size_check = ON"));
        }
        return database;
    };
    for (auto _ : state) {
        const velmora::SqliteDatabase database = openReader();
        if (velmora::TranscriptionRecordTable::fetch(database, QString(), openReader).size() !=
            recordCount) {
            state.SkipWithError("not every record was read");
        }
    }
}
BENCHMARK(BM_ReadEveryRecordOf100kRecords)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// SQLite's quick check of the whole file (every page of every table and
// index, the search index included), for comparison with the reading above.
void BM_QuickCheckOf100kRecords(benchmark::State& state) {
    const QString path = QString::fromStdString(LargeLibrary::shared().storeFile().string());
    for (auto _ : state) {
        const velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(path);
        QSqlQuery verdict = database.execute(QStringLiteral("PRAGMA quick_check(1)"));
        if (!verdict.next() || verdict.value(0).toString() != QLatin1String("ok")) {
            state.SkipWithError("the quick check found damage");
        }
    }
}
BENCHMARK(BM_QuickCheckOf100kRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void searchBenchmark(benchmark::State& state, const QString& query) {
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(LargeLibrary::shared().storeFile()).store;
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = store->fetchRecords(query).size();
    }
    state.counters["hits"] = double(hits);
}

void BM_SearchRareWordIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, rareWord);
}
BENCHMARK(BM_SearchRareWordIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_SearchTwoWordPhraseIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, QStringLiteral("ZEBRAFINCH "));
}
BENCHMARK(BM_SearchTwoWordPhraseIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_SearchTwoLettersIn100kRecords(benchmark::State& state) {
    searchBenchmark(state, QStringLiteral("qz"));
}
BENCHMARK(BM_SearchTwoLettersIn100kRecords)->Unit(benchmark::kMillisecond);

// The whole result in the form the library's list holds.
void BM_SearchTwoLettersIn100kRecordsListingForm(benchmark::State& state) {
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(LargeLibrary::shared().storeFile()).store;
    qsizetype hits = 0;
    for (auto _ : state) {
        hits =
            store->fetchRecords(QStringLiteral("qz"), velmora::LibraryRecordForm::listing).size();
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_SearchTwoLettersIn100kRecordsListingForm)->Unit(benchmark::kMillisecond);

// The first records a search lists, with the library manager's limits.
void BM_FirstRecordsOfTwoLettersIn100kRecords(benchmark::State& state) {
    const std::shared_ptr<LibraryStore> store =
        LibraryStore::openPersistent(LargeLibrary::shared().storeFile()).store;
    qsizetype listed = 0;
    for (auto _ : state) {
        listed = store
                     ->fetchNewestRecords(QStringLiteral("qz"), 2048, 200,
                                          velmora::LibraryRecordForm::listing)
                     .records.size();
    }
    state.counters["listed"] = double(listed);
}
BENCHMARK(BM_FirstRecordsOfTwoLettersIn100kRecords)->Unit(benchmark::kMillisecond);

// Typing two letters into the Transcripts search, as the window sees it:
// the time until the list shows its first records (the window is busy only
// for this), and, as counters, the time until the rest arrived and how many
// records the list then holds.
void BM_TypeTwoLettersIntoTheLibrarySearch(benchmark::State& state) {
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        openManager(LargeLibrary::shared().supportFolder());
    const auto waitForCompleteList = [&manager] {
        while (!manager->isListComplete()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };
    double restMilliseconds = 0.0;
    qsizetype firstListed = 0;
    for (auto _ : state) {
        // Fetched at once here; the debounce that follows finds it done.
        manager->setSearchQuery(QStringLiteral("qz"));
        manager->fetchRecords();
        state.PauseTiming();
        firstListed = manager->records().size();
        QElapsedTimer rest;
        rest.start();
        waitForCompleteList();
        restMilliseconds = std::max(restMilliseconds, double(rest.nsecsElapsed()) / 1e6);
        manager->setSearchQuery(QString());
        waitForCompleteList();
        state.ResumeTiming();
    }
    manager->setSearchQuery(QStringLiteral("qz"));
    manager->fetchRecords();
    waitForCompleteList();
    state.counters["first_listed"] = double(firstListed);
    state.counters["rest_max_ms"] = restMilliseconds;
    state.counters["hits"] = double(manager->records().size());
}
BENCHMARK(BM_TypeTwoLettersIntoTheLibrarySearch)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor of a two-letter search: SQLite finding the matching rows with
// the store's own condition, on one connection, without reading the
// records. A search that reads every row's folded text costs at least this.
void BM_MatchingRowKeysOfTwoLettersIn100kRecords(benchmark::State& state) {
    const velmora::SqliteDatabase database = velmora::SqliteDatabase::openFileReadOnly(
        QString::fromStdString(LargeLibrary::shared().storeFile().string()));
    const velmora::LibrarySearchFilter filter =
        velmora::LibrarySearchFilter::matching(QStringLiteral("qz"), QStringLiteral("textFolded"),
                                               QStringLiteral("TranscriptionRecordSearchIndex"));
    qsizetype hits = 0;
    for (auto _ : state) {
        velmora::SqliteStatementReader rows = database.read(
            QStringLiteral("SELECT rowKey FROM TranscriptionRecord WHERE ") + filter.condition,
            filter.values);
        hits = 0;
        while (rows.next()) {
            benchmark::DoNotOptimize(rows.integer(0));
            ++hits;
        }
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_MatchingRowKeysOfTwoLettersIn100kRecords)->Unit(benchmark::kMillisecond);

void BM_AddRecordTo100kLibrary(benchmark::State& state) {
    QTemporaryDir folder;
    fs::copy_file(LargeLibrary::shared().storeFile(),
                  fs::path(folder.path().toStdString()) / "VelmoraHistory.store");
    const std::unique_ptr<TranscriptionHistoryManager> manager =
        openManager(fs::path(folder.path().toStdString()));
    const QStringList words = vocabulary();
    QRandomGenerator generator(11);
    int number = recordCount;
    for (auto _ : state) {
        state.PauseTiming();
        const TranscriptionRecord record = makeRecord(number++, words, generator);
        state.ResumeTiming();
        manager->addRecord(record.text, std::nullopt, record.language, record.duration,
                           record.backend, record.modelName, record.audioFileIdentifier,
                           velmora::TranscriptQualityState::good, std::nullopt, std::nullopt,
                           record.modeName, false, record.createdAt);
    }
}
BENCHMARK(BM_AddRecordTo100kLibrary)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
