// The signed-release feed the updater downloads. A feed that reads must
// order its versions consistently: comparing two either way gives opposite
// answers.
#include "Support/FuzzCheck.h"
#include "VelmoraCore/Updates/UpdateFeed.h"
#include "VelmoraCore/Updates/UpdaterError.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

// Only the direction counts: results of 5 and -1 are still opposites.
int signOf(int comparison) {
    return (comparison > 0) - (comparison < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UpdateFeed feed;
    try {
        feed = UpdateFeed::parse(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const UpdaterError&) {
        return 0;
    }
    // The result is dropped; the call checks that choosing a release copes with whatever the feed
    // lists, even nothing.
    feed.newestRelease(QStringLiteral("0.1.0"));
    for (const UpdateRelease& first : feed.releases) {
        // Each release also meets itself, and there the comparison must give 0, the only sign that
        // is its own opposite.
        for (const UpdateRelease& second : feed.releases) {
            const std::optional<int> forward =
                UpdateFeed::compareVersions(first.version, second.version);
            const std::optional<int> backward =
                UpdateFeed::compareVersions(second.version, first.version);
            // Versions that cannot be compared are accepted, provided that neither order gives an
            // answer.
            fuzzCheck(forward.has_value() == backward.has_value() &&
                          (!forward || signOf(*forward) == -signOf(*backward)),
                      "versions compare the same either way round");
        }
    }
    return 0;
}
