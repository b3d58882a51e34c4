#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace velmora {

// The installed description of this build that the updater reads: the
// entries of share/dantrel/bundle-info.json (the feed address, the public
// key that signs releases, the version). A missing or unreadable file is a
// bundle without entries.
class UpdateBundle {
public:
    static constexpr QLatin1StringView feedURLKey{"DantrelUpdateFeedURL"};
    static constexpr QLatin1StringView publicEDKeyKey{"DantrelUpdatePublicEDKey"};
    static constexpr QLatin1StringView versionKey{"DantrelVersion"};
    // What stands in the public-key entry until a release key is filled in.
    static constexpr QLatin1StringView publicEDKeyPlaceholder{
        "REPLACE_WITH_DANTREL_UPDATER_EDDSA_PUBLIC_KEY"};
    static constexpr QLatin1StringView frameworkName{"Dantrel Updater"};

    UpdateBundle() = default;
    explicit UpdateBundle(QJsonObject info) : info_(std::move(info)) {}

    // The entries of a bundle-info file; none when it is missing, not JSON
    // or not a JSON object.
    static UpdateBundle fromFile(const QString& path);
    // The bundle of the running program: the first bundle-info file found
    // among mainBundleCandidates().
    static UpdateBundle main();
    // <program folder>/../share/dantrel/bundle-info.json, then the file
    // under the prefix the program was built for.
    static QStringList mainBundleCandidates();

    // The entry under key; undefined when absent.
    QJsonValue object(QLatin1StringView key) const { return info_.value(key); }

    // The version entry; the application's version when there is none.
    QString version() const;

    bool operator==(const UpdateBundle&) const = default;

private:
    QJsonObject info_;
};

} // namespace velmora
