/*
 * Chooses a style by gathering the application's known fields in lower case and testing them
 * against three fragment tables in a fixed order. The first table with a hit decides, and later
 * tables are not consulted. Nothing is kept between calls, so the result depends only on the
 * arguments and the tables.
 */
#include "AppContextProfileResolver.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QLatin1StringView>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace velmora::AppContextProfileResolver {
namespace {

// Fragments must be written in lower case, because the fields are lower-cased before a
// case-sensitive search. They match anywhere in a field, so ".js" also matches a title with
// "data.json".
constexpr std::array<QLatin1StringView, 16> technicalPatterns{
    QLatin1StringView("cursor"),    QLatin1StringView("visual studio code"),
    QLatin1StringView("vscode"),    QLatin1StringView("xcode"),
    QLatin1StringView("jetbrains"), QLatin1StringView("goland"),
    QLatin1StringView("pycharm"),   QLatin1StringView("webstorm"),
    QLatin1StringView(".swift"),    QLatin1StringView(".ts"),
    QLatin1StringView(".tsx"),      QLatin1StringView(".js"),
    QLatin1StringView(".py"),       QLatin1StringView(".go"),
    QLatin1StringView(".rb"),       QLatin1StringView(".java"),
};

constexpr std::array<QLatin1StringView, 5> professionalPatterns{
    QLatin1StringView("mail"),   QLatin1StringView("outlook"),    QLatin1StringView("spark"),
    QLatin1StringView("canary"), QLatin1StringView("superhuman"),
};

constexpr std::array<QLatin1StringView, 5> casualPatterns{
    QLatin1StringView("slack"),    QLatin1StringView("discord"), QLatin1StringView("telegram"),
    QLatin1StringView("messages"), QLatin1StringView("signal"),
};

// True at the first field that contains a fragment. An empty list gives false, so a context with
// no known field ends without a profile.
bool anyContainsAny(const QStringList& values, std::span<const QLatin1StringView> patterns) {
    return std::any_of(values.cbegin(), values.cend(), [patterns](const QString& value) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&value](QLatin1StringView pattern) { return value.contains(pattern); });
    });
}

QStringList lowercasedApplicationFields(const AIContext& context) {
    QStringList values;
    for (const std::optional<QString>& field :
         {context.applicationName, context.bundleIdentifier, context.windowTitle}) {
        if (field) {
            values.append(UnicodeTextSupport::lowercased(*field));
        }
    }
    return values;
}

} // namespace

std::optional<AppContextProfile> resolve(const TranscriptionMode& mode, const AIContext& context,
                                         bool isEnabled) {
    // The mode is recognised by identifier, so a Smart mode with an edited name or prompt still
    // adapts.
    if (!isEnabled || mode.id != BuiltInModes::smart().id) {
        return std::nullopt;
    }
    const QStringList values = lowercasedApplicationFields(context);
    // The order settles mixed matches: application "Slack" with window title "deploy.py" matches
    // both ".py" here and "slack" below, and gives technical.
    if (anyContainsAny(values, technicalPatterns)) {
        return AppContextProfile::technical;
    }
    if (anyContainsAny(values, professionalPatterns)) {
        return AppContextProfile::professional;
    }
    if (anyContainsAny(values, casualPatterns)) {
        return AppContextProfile::casual;
    }
    return std::nullopt;
}

} // namespace velmora::AppContextProfileResolver
