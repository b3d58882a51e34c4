/*
 * Checks which writing style AppContextProfileResolver picks from the application's name, its
 * identifier and its window title, and when it picks none. The rows also fix a ranking for
 * contexts that match several styles: technical wins over professional, and professional over
 * casual. The last test covers the texts and raw values that belong to each profile.
 */
#include "VelmoraCore/Enhancement/Modes/AppContextProfileResolver.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum AppContextProfile;

// An argument left out stays nullopt, so a row can tell an absent field from an empty one, as the
// last two rows of the table below do.
AIContext application(std::optional<QString> name, std::optional<QString> identifier = std::nullopt,
                      std::optional<QString> windowTitle = std::nullopt) {
    AIContext context;
    context.applicationName = std::move(name);
    context.bundleIdentifier = std::move(identifier);
    context.windowTitle = std::move(windowTitle);
    return context;
}

TEST(AppContextProfileResolverTests, SmartModeTakesTheStyleOfTheApplication) {
    struct Case {
        const char* name;
        AIContext context;
        std::optional<AppContextProfile> expected;
    };
    // Rows with two matching fields show that the style decides and not the field: "main.py" in
    // the title beats a mail application's name, and "outlook" in the identifier beats a chat
    // application's name. Matching is by substring, so the title "Re: your email about lunch" is
    // enough to make a terminal professional.
    const Case cases[] = {
        {"chat application", application("Slack"), casual},
        {"mail application", application("Mail"), professional},
        {"code editor", application("Xcode"), technical},
        {"a source file in the title beats mail", application("Mail", std::nullopt, "main.py"),
         technical},
        {"professional beats casual whatever field matched",
         application("Discord", "org.example.outlook"), professional},
        {"letter case does not matter", application(std::nullopt, "org.Telegram.desktop"), casual},
        {"plain substrings, no word boundaries",
         application("Terminal", std::nullopt, "Re: your email about lunch"), professional},
        {".ts also matches .tsx", application(std::nullopt, std::nullopt, "App.tsx - editor"),
         technical},
        {"an application that matches nothing", application("GIMP"), std::nullopt},
        {"every field absent", application(std::nullopt), std::nullopt},
        {"only an empty window title", application(std::nullopt, std::nullopt, ""), std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(AppContextProfileResolver::resolve(BuiltInModes::smart(), testCase.context, true),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(AppContextProfileResolverTests, OnlySmartAdaptsAndOnlyWhenEnabled) {
    // This context gives casual for Smart when adapting is on, so a nullopt below comes from the
    // switch or the mode and not from a context that matches nothing.
    const AIContext slack = application("Slack");
    EXPECT_EQ(AppContextProfileResolver::resolve(BuiltInModes::smart(), slack, false),
              std::nullopt);
    for (const TranscriptionMode& mode : BuiltInModes::allBuiltIn()) {
        // Smart is left out by its id, since it is the one mode that must give a profile here.
        if (mode.id != BuiltInModes::smart().id) {
            EXPECT_EQ(AppContextProfileResolver::resolve(mode, slack, true), std::nullopt)
                << mode.name.toStdString();
        }
    }
    // A renamed copy of Smart is still Smart.
    TranscriptionMode renamedSmart = BuiltInModes::smart();
    renamedSmart.name = QStringLiteral("Clean-up");
    // The copy keeps its id and differs just in its name, so this fails if the resolver tells
    // Smart by its name.
    EXPECT_EQ(AppContextProfileResolver::resolve(renamedSmart, slack, true), casual);
}

TEST(AppContextProfileResolverTests, ProfilesHaveTheirRawValuesAndTexts) {
    struct Case {
        AppContextProfile profile;
        const char* rawValue;
        const char* title;
        const char* instructions;
    };
    const Case cases[] = {
        {professional, "professional", "Professional",
         "Prefer polished business-friendly phrasing, clear sentence structure, and a composed "
         "tone."},
        {casual, "casual", "Casual",
         "Keep the wording conversational, relaxed, and brief without sounding stiff."},
        {technical, "technical", "Technical",
         "Preserve code terms exactly, prefer technical precision, and keep formatting friendly "
         "for developer tools."},
    };
    for (const Case& expected : cases) {
        EXPECT_EQ(toRawValue(expected.profile), QLatin1String(expected.rawValue));
        // The raw value has to lead back to the same profile, so each row is checked in both
        // directions.
        EXPECT_EQ(appContextProfileFromRawValue(QLatin1String(expected.rawValue)),
                  expected.profile);
        EXPECT_EQ(title(expected.profile), QLatin1String(expected.title));
        EXPECT_EQ(instructions(expected.profile), QLatin1String(expected.instructions));
    }
    // The lookup is case-sensitive: "casual" is a raw value, while "Casual" is that profile's
    // title and finds nothing.
    EXPECT_EQ(appContextProfileFromRawValue(QStringLiteral("Casual")), std::nullopt);
}

} // namespace
} // namespace velmora
