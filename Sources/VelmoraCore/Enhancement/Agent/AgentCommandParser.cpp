#include "AgentCommandParser.h"

#include "VelmoraCore/Support/UnicodeRegularExpression.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringView>

#include <array>
#include <span>

namespace velmora {
namespace {

constexpr std::array<QStringView, 2> wakePhrases{u"hey whisper", u"hey velmora"};

constexpr std::array<QStringView, 8> webSearchLeadIns{
    u"search for ",   u"search ",  u"google ", u"look up ", u"find information about ",
    u"find info on ", u"what is ", u"who is ",
};

constexpr std::array<QStringView, 3> shellCommandLeadIns{u"run command ", u"execute ",
                                                         u"terminal "};

constexpr QStringView tellLeadIn = u"tell ";
constexpr QStringView appleScriptLeadIn = u"applescript ";

struct VolumeGroup {
    std::array<QStringView, 3> words;
    QStringView script;
};

constexpr std::array<VolumeGroup, 3> volumeGroups{{
    {{u"up", u"higher", u"louder"},
     u"set volume output volume ((output volume of (get volume settings)) + 10)"},
    {{u"down", u"lower", u"quieter"},
     u"set volume output volume ((output volume of (get volume settings)) - 10)"},
    {{u"mute", {}, {}}, u"set volume with output muted"},
}};

constexpr std::array<QStringView, 8> launchLeadIns{
    u"open ", u"launch ", u"start ", u"run ", u"activate ", u"switch to ", u"go to ", u"bring up ",
};

constexpr std::array<QStringView, 15> destructiveMarkers{
    u"rm ",     u"rm -",     u"rmdir",  u"sudo",    u"mkfs",
    u"dd ",     u"chmod",    u"chown",  u"> /dev/", u"kill ",
    u"killall", u"shutdown", u"reboot", u"format",  u"diskutil erase",
};

constexpr qsizetype scriptDescriptionLength = 40;

// The rest of prepared after the first lead-in it begins with that leaves
// something once trimmed.
std::optional<LowercasedText> restAfterLeadIn(const LowercasedText& prepared,
                                              std::span<const QStringView> leadIns) {
    for (const QStringView leadIn : leadIns) {
        if (!prepared.startsWith(leadIn)) {
            continue;
        }
        LowercasedText rest = prepared.sliced(leadIn.size()).trimmed();
        if (!rest.isEmpty()) {
            return rest;
        }
    }
    return std::nullopt;
}

// Every word's first character upper-case and the others lower-case; words
// are separated by white space, which stays as it is.
QString capitalized(QStringView text) {
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        if (UnicodeTextSupport::isWhitespaceUnit(text.at(position))) {
            result += text.at(position);
            ++position;
            continue;
        }
        qsizetype end = position;
        while (end < text.size() && !UnicodeTextSupport::isWhitespaceUnit(text.at(end))) {
            ++end;
        }
        const QStringView word = text.sliced(position, end - position);
        const QStringView first = UnicodeTextSupport::firstGrapheme(word);
        result += UnicodeTextSupport::uppercased(first);
        result += UnicodeTextSupport::lowercased(word.sliced(first.size()));
        position = end;
    }
    return result;
}

AgentAction action(AgentActionType type, QString target, QString description,
                   bool isDestructive = false) {
    return {type, std::move(target), isDestructive, std::move(description)};
}

} // namespace

AgentAction AgentCommandParser::parse(const QString& text) const {
    LowercasedText prepared = LowercasedText(text).trimmed();
    for (const QStringView phrase : wakePhrases) {
        prepared = prepared.removingAll(phrase);
    }
    prepared = prepared.trimmed();

    if (std::optional<QString> address = matchOpenURL(prepared)) {
        QString description = QStringLiteral("Open ") + *address;
        return action(AgentActionType::openURL, std::move(*address), std::move(description));
    }
    if (const auto query = restAfterLeadIn(prepared, webSearchLeadIns)) {
        return action(AgentActionType::webSearch, query->lowercased(),
                      QStringLiteral("Search: ") + query->lowercased());
    }
    if (const auto command = restAfterLeadIn(prepared, shellCommandLeadIns)) {
        // As dictated: "ls ~/Documents" is not "ls ~/documents".
        QString target = command->original();
        const bool destructive = isDestructiveCommand(target);
        QString description = QStringLiteral("Run: ") + target;
        return action(AgentActionType::runShellCommand, std::move(target), std::move(description),
                      destructive);
    }
    if (std::optional<QString> script = matchAppleScript(prepared)) {
        QString description = QStringLiteral("Script: ");
        description += UnicodeTextSupport::graphemePrefix(*script, scriptDescriptionLength);
        description += QStringLiteral("...");
        return action(AgentActionType::runAppleScript, std::move(*script), std::move(description));
    }
    if (std::optional<QString> name = matchLaunchApp(prepared)) {
        QString description = QStringLiteral("Launch ") + *name;
        return action(AgentActionType::launchApp, std::move(*name), std::move(description));
    }
    return action(AgentActionType::unknown, text, QStringLiteral("Unknown command"));
}

bool AgentCommandParser::isDestructiveCommand(const QString& command) {
    const QString lowercased = UnicodeTextSupport::lowercased(command);
    for (const QStringView marker : destructiveMarkers) {
        if (lowercased.contains(marker)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> AgentCommandParser::matchOpenURL(const LowercasedText& prepared) {
    // ICU's classes: \S is anything but white space, \w a letter of any
    // script, a mark, a digit or a connector such as "_".
    static const UnicodeRegularExpression fullAddress(
        QStringLiteral(R"((?:open |go to |navigate to |visit )?(https?://\S+))"),
        Qt::CaseInsensitive);
    static const UnicodeRegularExpression bareDomain(
        QStringLiteral(R"((?:open |go to |navigate to |visit )(\w+\.\w+(?:\.\w+)?))"),
        Qt::CaseInsensitive);

    // Matched on the lower-cased text; read back as dictated, since the path
    // of a web address can depend on its letter case.
    if (const auto match = fullAddress.firstMatch(prepared.lowercased())) {
        return prepared.original(match->groups[1].start, match->groups[1].end);
    }
    if (const auto match = bareDomain.firstMatch(prepared.lowercased())) {
        return QStringLiteral("https://") +
               prepared.original(match->groups[1].start, match->groups[1].end);
    }
    return std::nullopt;
}

std::optional<QString> AgentCommandParser::matchAppleScript(const LowercasedText& prepared) {
    if (prepared.startsWith(tellLeadIn)) {
        // A spoken "tell" statement is a script as it stands.
        return prepared.lowercased();
    }
    if (prepared.startsWith(appleScriptLeadIn)) {
        const LowercasedText script = prepared.sliced(appleScriptLeadIn.size()).trimmed();
        if (!script.isEmpty()) {
            return script.lowercased();
        }
    }
    if (!prepared.contains(u"volume")) {
        return std::nullopt;
    }
    for (const VolumeGroup& group : volumeGroups) {
        for (const QStringView word : group.words) {
            if (!word.isEmpty() && prepared.contains(word)) {
                return group.script.toString();
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> AgentCommandParser::matchLaunchApp(const LowercasedText& prepared) {
    for (const QStringView leadIn : launchLeadIns) {
        if (!prepared.startsWith(leadIn)) {
            continue;
        }
        const LowercasedText name = prepared.sliced(leadIn.size()).trimmed();
        if (!name.isEmpty() && !name.contains(u"http") && !name.contains(u"www.")) {
            return capitalized(name.lowercased());
        }
    }
    return std::nullopt;
}

} // namespace velmora
