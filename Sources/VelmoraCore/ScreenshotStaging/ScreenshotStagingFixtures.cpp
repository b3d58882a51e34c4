/*
 * Builds the fixed sample transcripts and the sample meeting as plain values, made afresh on each
 * call. Ages are stored as negative offsets in seconds, so the content looks equally recent
 * whenever it is staged; whoever uses it adds the offset to a moment of its own. The transcripts
 * and the meeting tell one story, with a launch moved to Tuesday and a pricing page that leads
 * with the free local tier, so a change of plot in one needs the same change in the other.
 */
#include "ScreenshotStagingFixtures.h"

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

namespace velmora::ScreenshotStagingFixtures {

namespace {

constexpr double secondsPerHour = 3600;

// Takes the age as a positive number of hours and stores it as a negative offset: 2 hours ago
// becomes -7200 seconds. A positive offset would date the transcript after the moment of staging.
ScreenshotStagingTranscriptFixture transcript(const char* text, double durationSeconds,
                                              TranscriptionBackend backend,
                                              std::optional<QString> modelName, double hoursAgo) {
    // The values are matched to the fixture's members by position, so their order has to follow
    // the struct's declaration. Swapping neighbours of compatible types would compile and put text
    // in the wrong place.
    return {QString::fromUtf8(text),   std::nullopt,         QStringLiteral("en"), durationSeconds,
            toRawValue(backend),       std::move(modelName), std::nullopt,         false,
            -hoursAgo * secondsPerHour};
}

} // namespace

QList<ScreenshotStagingTranscriptFixture> transcripts() {
    // Shared by the three whisperLocal transcripts so that they show the same model; the other
    // entries pass no model name.
    const QString smallEnglish = QStringLiteral("Small (English)");
    // Built ahead of the list because transcript() has no parameters for the spoken form, the mode
    // or the AI flag, which are set one by one below. Its 296 hours come to 12 days and 8 hours.
    ScreenshotStagingTranscriptFixture launchDecision = transcript(
        "Decision: we're moving the launch to Tuesday. That gives QA two more days on the "
        "import flow and lets us send the announcement after the pricing page is live.",
        30, TranscriptionBackend::parakeet, std::nullopt, 296);
    // Says the same as the finished text, but with fillers, repeated words and no punctuation, so
    // the effect of the clean-up is visible. When one wording changes, the other has to follow, or
    // the clean-up would seem to add or lose content.
    launchDecision.rawText = QStringLiteral(
        "um so decision we're we're moving the launch to uh Tuesday that gives QA like two more "
        "days on the the import flow and uh lets us send the announcement after the pricing page "
        "is is live");
    launchDecision.modeName = QStringLiteral("Clean up");
    // Set together with the spoken form and the mode name, so this entry is consistently a
    // cleaned-up one; the other seven keep the plain defaults.
    launchDecision.isAIEnhanced = true;

    // Nothing here sorts the entries, so the newest-first order depends on their placement: 2, 5,
    // 33, 52, 103, 147, 221 and 296 hours. A new transcript belongs where its age fits, and
    // launchDecision stays last only while it is the oldest.
    return {
        transcript("Following up on today's design review: I'd like to try a shorter onboarding "
                   "flow. We could cut the welcome tour to two screens, ask for the microphone "
                   "first, and let people record their first note before we show any settings.",
                   35, TranscriptionBackend::parakeet, std::nullopt, 2),
        transcript("Note to self: the pricing page should lead with what people get on day one, "
                   "not the feature grid. Start with the free local tier, then show what the paid "
                   "plan adds.",
                   20, TranscriptionBackend::whisperLocal, smallEnglish, 5),
        transcript("The Cambrian period began about 539 million years ago and lasted some 53 "
                   "million years. Most major animal groups first appear in the fossil record "
                   "during this time, which is why it's called the Cambrian explosion.",
                   25, TranscriptionBackend::appleSpeech, std::nullopt, 33),
        transcript("Errands: pick up the dry cleaning, return the library books, buy coffee beans "
                   "and batteries, and drop the package at the post office before five.",
                   15, TranscriptionBackend::whisperLocal, smallEnglish, 52),
        transcript("Most of us speak about three times faster than we type. When the words come "
                   "out as fast as we think them, writing stops feeling like a chore and starts "
                   "feeling like a conversation.",
                   40, TranscriptionBackend::parakeet, std::nullopt, 103),
        transcript("Reminder: renew the domain before it expires on Friday, and book a calendar "
                   "hold for the quarterly planning session.",
                   10, TranscriptionBackend::appleSpeech, std::nullopt, 147),
        transcript("Addendum to the meeting notes: the migration checklist also needs a step to "
                   "back up the old database and a rollback plan if the import fails.",
                   18, TranscriptionBackend::whisperLocal, smallEnglish, 221),
        launchDecision,
    };
}

// The summary, decisions and tasks are written by hand and not derived from the turns, so they
// have to be kept in agreement. Jonas, for example, promises QA by Monday in his second turn, and
// the task list gives him that item with "Monday".
ScreenshotStagingMeetingFixture meeting() {
    // Each name is defined once and used for the participants, the task owners and the speakers,
    // so the spelling can't drift between them.
    const QString maya = QStringLiteral("Maya");
    const QString jonas = QStringLiteral("Jonas");
    const QString priya = QStringLiteral("Priya");
    // Pairs each polished turn with its spoken form, which keeps the fillers and lacks punctuation
    // and capitals. Both must carry the same content, as with launchDecision above.
    const auto turn = [](const QString& speaker, const char* text, const char* rawText) {
        return ScreenshotStagingMeetingTranscriptTurnFixture{speaker, QString::fromUtf8(text),
                                                             QString::fromUtf8(rawText)};
    };
    // Filled by position as well, so the order of the nested lists matters: topics and decisions
    // are both lists of text and could be swapped without a compile error. The offset comes to
    // -108,000 seconds. The announcement draft has no due day because Maya names none for it in
    // her turn, while her pricing page task takes its "Monday" from the same turn.
    return {
        QStringLiteral("Product Sync: Q3 Roadmap"),
        1920,
        -30 * secondsPerHour,
        {maya, jonas, priya},
        {QStringLiteral("Launch timing"), QStringLiteral("Pricing page"),
         QStringLiteral("Localization")},
        QStringLiteral("The team agreed to move the launch to Tuesday, ship the new pricing page "
                       "first, and start localization with German and Japanese."),
        {
            QStringLiteral("Move the launch to Tuesday."),
            QStringLiteral("Publish the pricing page before the announcement."),
            QStringLiteral("Lead the pricing page with the free local tier."),
            QStringLiteral("Start localization with German and Japanese."),
        },
        {
            {QStringLiteral("Finish QA on the import flow"), jonas, QStringLiteral("Monday")},
            {QStringLiteral("Publish the new pricing page"), maya, QStringLiteral("Monday")},
            {QStringLiteral("Send translation files to the German and Japanese reviewers"), priya,
             QStringLiteral("Friday")},
            {QStringLiteral("Draft the launch announcement"), maya, std::nullopt},
        },
        {
            turn(maya, "Let's start with launch timing. Are we still on for Thursday?",
                 "so um let's start with launch timing are we are we still on for thursday"),
            turn(jonas, "I'd rather move it to Tuesday. QA needs two more days on the import flow.",
                 "i'd uh i'd rather move it to tuesday qa needs like two more days on the import "
                 "flow"),
            turn(priya, "Tuesday works for me, as long as the pricing page goes out first.",
                 "tuesday works for me um as long as the the pricing page goes out first"),
            turn(maya,
                 "Agreed. I'll publish the pricing page on Monday, lead with the free "
                 "local tier, and draft the announcement.",
                 "agreed i'll publish the pricing page on monday and uh lead with the free local "
                 "tier and and draft the announcement"),
            turn(jonas, "Then I'll have QA finished on the import flow by Monday too.",
                 "then i'll have qa qa finished on the import flow by monday too"),
            turn(priya, "On localization, I suggest we start with German and Japanese.",
                 "on localization um i suggest we start with with german and japanese"),
            turn(maya,
                 "Good. Priya, can you send the translation files to the reviewers by "
                 "Friday?",
                 "good priya can you uh send the translation files to the reviewers by friday"),
            turn(priya, "Yes, and I'll draft a glossary so the terms stay consistent.",
                 "yes yes and i'll draft a glossary so the terms stay um consistent"),
        },
    };
}

} // namespace velmora::ScreenshotStagingFixtures
