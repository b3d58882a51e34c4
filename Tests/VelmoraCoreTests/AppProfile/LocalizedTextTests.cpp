#include "VelmoraCore/AppProfile/LocalizedText.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <thread>

namespace velmora {
namespace {

constexpr const char* testContext = "LocalizedTextTests";

// Translates one source text and counts how often it was asked for it.
class CountingTranslator : public QTranslator {
public:
    CountingTranslator(const char* sourceText, QString translation)
        : sourceText_(sourceText), translation_(std::move(translation)) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        if (std::strcmp(context, testContext) != 0 || std::strcmp(sourceText, sourceText_) != 0) {
            return {};
        }
        ++lookups;
        return translation_;
    }

    mutable std::atomic<int> lookups = 0;

private:
    const char* sourceText_;
    QString translation_;
};

// Installs a translator for the lifetime of the fixture.
class InstalledTranslator {
public:
    explicit InstalledTranslator(QTranslator& translator) : translator_(translator) {
        QCoreApplication::installTranslator(&translator_);
    }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator_); }
    InstalledTranslator(const InstalledTranslator&) = delete;
    InstalledTranslator& operator=(const InstalledTranslator&) = delete;

private:
    QTranslator& translator_;
};

TEST(LocalizedTextTests, WithoutATranslationTheSourceTextIsTheResult) {
    const LocalizedText text(testContext, "Untranslated");
    EXPECT_EQ(text.text(), "Untranslated");
}

TEST(LocalizedTextTests, TranslationIsLookedUpOnceAndKept) {
    CountingTranslator french("Ready", QStringLiteral("Prêt"));
    const LocalizedText text(testContext, "Ready");
    {
        const InstalledTranslator installed(french);
        EXPECT_EQ(text.text(), "Prêt");
        EXPECT_EQ(text.text(), "Prêt");
    }
    // A language change applies after a restart, not to texts already read.
    EXPECT_EQ(text.text(), "Prêt");
    EXPECT_EQ(french.lookups, 1);
}

TEST(LocalizedTextTests, ConcurrentFirstReadsShareOneLookup) {
    CountingTranslator german("Cancel", QStringLiteral("Abbrechen"));
    const InstalledTranslator installed(german);
    const LocalizedText text(testContext, "Cancel");

    std::latch start(2);
    QString first;
    QString second;
    std::thread reader([&] {
        start.arrive_and_wait();
        first = text.text();
    });
    start.arrive_and_wait();
    second = text.text();
    reader.join();

    EXPECT_EQ(first, "Abbrechen");
    EXPECT_EQ(second, "Abbrechen");
    EXPECT_EQ(german.lookups, 1);
}

} // namespace
} // namespace velmora
