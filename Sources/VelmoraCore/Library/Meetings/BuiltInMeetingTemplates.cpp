/*
 * Builds the fixed meeting templates and finds them by id. Each accessor keeps its template in a
 * function-local static, made on the first call and returned by reference from then on. The list
 * in all() is filled from those accessors, and templateFor searches that list. Ids derive from the
 * number given to makeTemplate, so changing a number changes which template a saved id finds.
 */
#include "BuiltInMeetingTemplates.h"

#include <algorithm>

namespace velmora::BuiltInMeetingTemplates {

namespace {

using Focus = MeetingExtractionFocus;

// Pads the number with zeros to the twelve digits of a UUID's last group: 7 gives 000000000007.
// The digits are decimal, so 10 would give 000000000010 and not 00000000000a. Number 0 would yield
// the null UUID.
QUuid builtInID(int number) {
    return QUuid::fromString(
        QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QChar(u'0')));
}

MeetingTemplate makeTemplate(int number, const char* name, const char* icon,
                             std::optional<QString> hints, QList<Focus> focus) {
    // Filled by position, so the order here must follow the member order of MeetingTemplate. The
    // last value is the same for every template made here.
    return MeetingTemplate{builtInID(number), QString::fromUtf8(name), QString::fromUtf8(icon),
                           std::move(hints),  std::move(focus),        true};
}

} // namespace

const MeetingTemplate& general() {
    // Copies the whole array of focuses, so a focus added to it is stressed here too, while the
    // other templates name theirs one by one.
    static const MeetingTemplate value = makeTemplate(
        1, "General", "bubble.left.and.bubble.right", std::nullopt,
        QList<Focus>(allMeetingExtractionFocuses.begin(), allMeetingExtractionFocuses.end()));
    return value;
}

const MeetingTemplate& oneOnOne() {
    // The hints carry themes, such as career growth, that the focus list after them does not name.
    static const MeetingTemplate value = makeTemplate(
        2, "1:1", "person.2",
        QStringLiteral("This is a one-on-one meeting. Focus on action items, career growth topics, "
                       "blockers, and personal development goals. Capture who committed to what."),
        {Focus::actionItems, Focus::blockers, Focus::decisions});
    return value;
}

const MeetingTemplate& standup() {
    static const MeetingTemplate value = makeTemplate(
        3, "Standup", "arrow.up.circle",
        QStringLiteral("This is a daily standup. Extract what each person did yesterday, what they "
                       "plan today, and any blockers. Keep it brief \u2014 bullets per person."),
        {Focus::blockers, Focus::actionItems});
    return value;
}

const MeetingTemplate& allHands() {
    static const MeetingTemplate value = makeTemplate(
        4, "All-Hands", "person.3",
        QStringLiteral("This is a company or team all-hands meeting. Focus on announcements, key "
                       "decisions, Q&A highlights, and strategic direction changes."),
        {Focus::decisions, Focus::actionItems, Focus::questions});
    return value;
}

const MeetingTemplate& interview() {
    static const MeetingTemplate value = makeTemplate(
        5, "Interview", "person.badge.clock",
        QStringLiteral("This is a job interview. Capture the candidate's key responses, technical "
                       "competencies discussed, culture fit signals, and interviewer follow-up "
                       "questions."),
        {Focus::questions, Focus::decisions});
    return value;
}

const MeetingTemplate& clientCall() {
    static const MeetingTemplate value = makeTemplate(
        6, "Client Call", "building.2",
        QStringLiteral("This is a client meeting. Focus on requirements discussed, commitments "
                       "made, follow-up items with deadlines, and any scope or timeline changes."),
        {Focus::actionItems, Focus::decisions, Focus::risks});
    return value;
}

const MeetingTemplate& brainstorm() {
    static const MeetingTemplate value = makeTemplate(
        7, "Brainstorm", "lightbulb",
        QStringLiteral("This is a brainstorming session. Group ideas into themes, note which ideas "
                       "had the most energy or support, and capture any next steps for "
                       "prototyping or validation."),
        {Focus::ideas, Focus::actionItems});
    return value;
}

const QList<MeetingTemplate>& all() {
    // Calling the accessors builds whichever templates do not exist yet, so no earlier call is
    // needed. The list holds copies: an entry equals the accessor's template in content but lives
    // at another address, so compare ids, not pointers.
    static const QList<MeetingTemplate> templates{
        general(), oneOnOne(), standup(), allHands(), interview(), clientCall(), brainstorm()};
    return templates;
}

// Scans the list in order and returns a copy, which the caller may change without touching the
// shared template. A null id matches nothing, because the numbers start at 1.
std::optional<MeetingTemplate> templateFor(const QUuid& id) {
    const QList<MeetingTemplate>& templates = all();
    const auto found =
        std::find_if(templates.begin(), templates.end(),
                     [&id](const MeetingTemplate& candidate) { return candidate.id == id; });
    if (found == templates.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace velmora::BuiltInMeetingTemplates
