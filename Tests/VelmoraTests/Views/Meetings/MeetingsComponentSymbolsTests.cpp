/*
 * Builds five Meetings widgets without showing them, gathers the symbol names held by their image
 * and tile children into one set, compares that set with a fixed list, and then asks SymbolIcon
 * whether it has each name.
 */
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingFirstValueChecklist.h"
#include "Velmora/Views/Meetings/MeetingEmptyStateFeaturePreview.h"
#include "Velmora/Views/Meetings/MeetingStatsBar.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "Velmora/Views/Meetings/MeetingWorkspaceCapabilityCards.h"
#include "Velmora/Views/Meetings/MeetingsAppStoreImportGuidanceCard.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

TEST(MeetingsComponentSymbolsTests, EverySymbolTheComponentsDrawHasARow) {
    // Two of the widgets are handed this clock, so it is declared before the vector that owns them
    // and is destroyed after it.
    BootTimeClock clock;
    std::vector<std::unique_ptr<QWidget>> components;
    components.push_back(std::make_unique<MeetingStatsBar>(2, QStringLiteral("1h"), 3));
    components.push_back(
        std::make_unique<MeetingFirstValueChecklist>(MeetingFirstValuePlan::standard()));
    components.push_back(std::make_unique<MeetingWorkspaceCapabilityCards>(
        QStringLiteral("Imported."), QStringLiteral("Live."), clock));
    components.push_back(std::make_unique<MeetingEmptyStateFeaturePreview>());
    components.push_back(std::make_unique<MeetingsAppStoreImportGuidanceCard>(clock));

    // A set, so a symbol that several widgets draw counts once.
    QSet<QString> symbols;
    for (const auto& component : components) {
        // findChildren searches the whole tree below the widget, so nested images are found too.
        for (const auto* image : component->findChildren<MeetingSymbolImage*>()) {
            symbols.insert(image->symbol());
        }
        for (const auto* tile : component->findChildren<VLIconTile*>()) {
            symbols.insert(tile->symbol());
        }
    }
    const QSet<QString> expected{
        QStringLiteral("person.2.wave.2"),
        QStringLiteral("clock"),
        QStringLiteral("checklist"),
        QStringLiteral("circle"),
        QStringLiteral("square.and.arrow.down"),
        QStringLiteral("waveform.badge.mic"),
        QStringLiteral("text.alignleft"),
        QStringLiteral("doc.text.magnifyingglass"),
        QStringLiteral("person.2"),
    };
    // Equality fails in both directions: when a widget draws a symbol that is not listed, and when
    // a listed one is no longer drawn.
    EXPECT_EQ(symbols, expected);
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(SymbolIcon::contains(symbol)) << symbol.toStdString();
    }
}

} // namespace
} // namespace velmora
