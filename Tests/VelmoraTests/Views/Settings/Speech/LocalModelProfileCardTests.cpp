/*
 * Puts a real LocalModelProfileCard on screen and checks which footer it offers, which callback
 * each button reaches, what its labels say, and how it is coloured and sized. The tests reach
 * inside the card by the object names of its children, so renaming a child there breaks lookups
 * here. Three counters in the fixture record the callbacks, and a test compares them after its
 * clicks. Most tests build a card with makeCard() and then hand it new states through setState();
 * the height test builds its own cards so that it can line them up in one window.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Speech/LocalModelProfileCard.h"
#include "Velmora/Views/Settings/Speech/RatingBar.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace velmora {
namespace {

using State = LocalModelProfileCard::State;
using Footer = LocalModelProfileCard::Footer;

// The card's callbacks capture this fixture and its clock is passed in from here, so a card must
// not outlive the test body. Local unique_ptrs see to that. The counters start at zero in each
// test because gtest builds a new fixture for each one.
class LocalModelProfileCardTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // Gives the card the profile's own preferred model; what is actually on disk is told
    // separately, through state.resolvedModel. That split lets a test have a card prefer one model
    // and be ready with another.
    std::unique_ptr<LocalModelProfileCard> makeCard(const LocalModelProfile& profile,
                                                    const State& state) {
        LocalModelProfileCard::Actions actions{
            .onDownload = [this] { ++downloads; },
            .onSelect = [this] { ++selections; },
            .onCancelDownload = [this] { ++cancellations; },
        };
        auto card = std::make_unique<LocalModelProfileCard>(
            profile, profile.preferredModel(), state, std::move(actions), machineClock_);
        // The height comes from the size hint at a fixed width of 300. Showing the card and
        // running the event loop lets the layout settle before a test reads visibility or
        // positions.
        card->resize(300, card->sizeHint().height());
        card->show();
        QCoreApplication::processEvents();
        return card;
    }

    // The lookup result is dereferenced without a check, so the id has to be one the catalogue
    // knows.
    static WhisperModel model(const char* id) {
        return *WhisperModelCatalog::model(QString::fromLatin1(id));
    }

    // isVisibleTo() asks whether the child would show whenever the card does, so the answer
    // doesn't depend on the window itself. A child that does not exist also counts as not shown;
    // false alone cannot tell hidden from absent.
    static bool shows(const QWidget& card, const char* name) {
        const auto* child = card.findChild<QWidget*>(QString::fromLatin1(name));
        return child != nullptr && child->isVisibleTo(&card);
    }

    test::DesignSystemScope design;
    int downloads = 0;
    int selections = 0;
    int cancellations = 0;
};

TEST_F(LocalModelProfileCardTests, TheFooterOffersTheOneActionThatFits) {
    const WhisperModel small = model("ggml-small");
    // One row of the table: the state given, the footer value expected, and the object name of the
    // one widget that should be visible. The name only labels failures.
    struct Case {
        const char* name;
        State state;
        Footer footer;
        const char* visible;
    };
    // The cases fix the precedence. A running download beats a model that is ready and selected,
    // and being selected without a resolved model still leads to the download button, not to the
    // selected one.
    const Case cases[] = {
        {"nothing downloaded", {}, Footer::download, "downloadButton"},
        {"selected without a model", {.isSelected = true}, Footer::download, "downloadButton"},
        {"ready", {.resolvedModel = small}, Footer::use, "useProfileButton"},
        {"in use",
         {.resolvedModel = small, .isSelected = true},
         Footer::selected,
         "selectedButton"},
        {"downloading", {.isDownloading = true}, Footer::downloading, "downloadingGroup"},
        {"downloading while in use",
         {.resolvedModel = small, .isSelected = true, .isDownloading = true},
         Footer::downloading,
         "downloadingGroup"},
    };
    const char* const footers[] = {"downloadButton", "useProfileButton", "selectedButton",
                                   "downloadingGroup"};
    // Six states are each checked against four names, 24 visibility checks, so a footer left
    // visible beside the right one fails as surely as a missing one.
    for (const Case& c : cases) {
        const auto card = makeCard(LocalModelProfile::balanced(), c.state);
        EXPECT_EQ(card->footer(), c.footer) << c.name;
        for (const char* footer : footers) {
            // The string_view makes this compare text. Two plain const char pointers would compare
            // addresses.
            EXPECT_EQ(shows(*card, footer), std::string_view(footer) == c.visible)
                << c.name << ": " << footer;
        }
    }
}

TEST_F(LocalModelProfileCardTests, ButtonsCallTheirActionsAndSelectedCannot) {
    const auto card = makeCard(LocalModelProfile::fast(), {});
    // click() does nothing on a disabled button, so the counts below also prove that these buttons
    // were enabled.
    card->findChild<QPushButton*>(QStringLiteral("downloadButton"))->click();
    // The State passed here is a whole new one: fields left out return to their defaults instead
    // of keeping what the card had before. The next call ends the download that way, by not
    // mentioning it.
    card->setState({.isDownloading = true});
    card->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    card->setState({.resolvedModel = model("ggml-tiny")});
    card->findChild<QPushButton*>(QStringLiteral("useProfileButton"))->click();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(cancellations, 1);
    EXPECT_EQ(selections, 1);

    card->setState({.resolvedModel = model("ggml-tiny"), .isSelected = true});
    auto* selected = card->findChild<QPushButton*>(QStringLiteral("selectedButton"));
    EXPECT_FALSE(selected->isEnabled());
    // Sends mouse events instead of calling click(), so the press takes the path a user's would.
    QTest::mouseClick(selected, Qt::LeftButton);
    // Anywhere else on the card does nothing either.
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(selections, 1);
    // The 2 is the one download and the one cancellation from above; a stray callback from the
    // last two presses would raise it.
    EXPECT_EQ(downloads + cancellations, 2);
}

TEST_F(LocalModelProfileCardTests, DescribesThePreferredModelAndTheModelItWouldUse) {
    // Balanced prefers the turbo q5 model; only Small of its list is here.
    const LocalModelProfile balanced = LocalModelProfile::balanced();
    // The badges and ratings are compared with this model although Small is the resolved one. Only
    // the status line speaks of the model on disk.
    const WhisperModel preferred = balanced.preferredModel();
    const auto card = makeCard(balanced, {.resolvedModel = model("ggml-small")});
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileName"))->text(),
              QStringLiteral("Balanced"));
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileSummary"))->text(),
              QStringLiteral("Recommended everyday profile for speed, size, and quality."));
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileStatus"))->text(),
              QStringLiteral("Ready with Small"));
    QStringList badges;
    for (const TagBadge* badge :
         card->findChild<QWidget*>(QStringLiteral("modelBadges"))->findChildren<TagBadge*>()) {
        badges.append(badge->label());
    }
    // List equality checks the order too: size first, then language. Searching inside modelBadges
    // keeps badges elsewhere on the card out of the list.
    EXPECT_EQ(badges, QStringList({preferred.sizeDescription(), preferred.languageLabel()}));
    const auto* speed = card->findChild<RatingBar*>(QStringLiteral("ratingBar_Speed"));
    const auto* quality = card->findChild<RatingBar*>(QStringLiteral("ratingBar_Quality"));
    // Stops the test here if either bar is missing, before the lines below dereference them.
    ASSERT_TRUE(speed && quality);
    EXPECT_EQ(speed->value(), preferred.speedRating);
    EXPECT_EQ(quality->value(), preferred.accuracyRating);
    EXPECT_LT(speed->y(), quality->y());

    // With no resolved model the status turns from what is ready to what would be downloaded, and
    // so names the preferred model.
    card->setState({});
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileStatus"))->text(),
              QStringLiteral("Downloads ") + preferred.displayName +
                  QStringLiteral(" for this voice quality"));
}

TEST_F(LocalModelProfileCardTests, SelectionAndRecommendationChangeTheLookOnly) {
    const auto card = makeCard(LocalModelProfile::max(), {});
    EXPECT_FALSE(shows(*card, "recommendedBadge"));
    // At rest the fill is the elevated surface at half opacity; once selected it becomes the
    // primary colour at 5%.
    EXPECT_EQ(card->fill(), VLColor::withOpacity(VLColor::surfaceElevated(), 0.5));
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileName"))->color(),
              VLColor::textPrimary());
    card->setState(
        {.resolvedModel = model("ggml-large-v3"), .isSelected = true, .isRecommended = true});
    EXPECT_TRUE(shows(*card, "recommendedBadge"));
    EXPECT_EQ(card->fill(), VLColor::withOpacity(VLColor::primary(), 0.05));
    EXPECT_EQ(LocalModelProfileCard::outlineColor(true),
              VLColor::withOpacity(VLColor::primary(), 0.25));
    EXPECT_EQ(card->findChild<VLLabel*>(QStringLiteral("profileName"))->color(),
              VLColor::primary());
}

TEST_F(LocalModelProfileCardTests, StaysAtLeast220TallWithTheFooterAtTheBottom) {
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setSpacing(12);
    const WhisperModel small = model("ggml-small");
    // Paired by index with the first four profiles, so LocalModelProfile::all() must hold at least
    // four. The states differ in footer and badge, which makes the cards want different heights on
    // their own.
    const State states[] = {
        {.isRecommended = true},
        {.isDownloading = true},
        {.resolvedModel = small},
        {.resolvedModel = small, .isSelected = true},
    };
    QList<LocalModelProfileCard*> cards;
    for (int index = 0; index < 4; ++index) {
        // The layout gives the card to row, which deletes it at the end of the test. The actions
        // are empty because nothing is clicked here.
        auto* card = new LocalModelProfileCard(LocalModelProfile::all().at(index),
                                               LocalModelProfile::all().at(index).preferredModel(),
                                               states[index], {}, machineClock_);
        // Top alignment leaves each card at its own height. Without it the layout would stretch
        // the cards to fill the row and the minimum height would go untested.
        line->addWidget(card, 0, Qt::AlignTop);
        cards.append(card);
    }
    row.resize(1140, 300);
    row.show();
    QCoreApplication::processEvents();
    for (const LocalModelProfileCard* card : cards) {
        EXPECT_GE(card->height(), LocalModelProfileCard::minimumCardHeight);
        const QWidget* footer = card->findChild<QWidget*>(QStringLiteral("profileFooter"));
        // QRect::bottom() is the last row inside the rectangle, hence the 1. In a card 220 tall
        // the last row is 219, and the footer must end inset pixels above it.
        EXPECT_EQ(footer->geometry().bottom(), card->height() - 1 - LocalModelProfileCard::inset);
    }
    EXPECT_TRUE(dantrel::test::saveScreenshot(row, QStringLiteral("settings-profile-cards")));
}

} // namespace
} // namespace velmora
