/*
 * Checks how automation links are parsed into actions, and what is logged when they are refused.
 * The shared fixture parses with a handler for the direct channel, creates real files for
 * transcribe links and captures the log category of the handler. Tests compare both the action and
 * the exact log lines, because some refusals must be silent and others must leave a line without
 * the path.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Automation/URLSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

// The same text for every refused path, so a log never shows which file a link named.
const QString rejectedPathLine =
    QStringLiteral("Transcribe scheme rejected invalid path: <private>");

class URLSchemeHandlerTests : public testing::Test {
protected:
    // The content is plain text because acceptance depends on the path, its extension and the
    // file's existence, not on the audio data. The file is closed on return, before any link is
    // parsed.
    QString makeFile(const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really audio");
        return path;
    }

    URLSchemeAction parse(const QString& url) const { return handler.parse(QUrl(url)); }

    // Escapes slashes and colons too, so a whole path or file URL fits into one query value.
    static QString encoded(const QString& text) {
        return QString::fromUtf8(QUrl::toPercentEncoding(text));
    }

    // Drops the message type, leaving the texts in the order they were logged.
    QStringList logLines() const {
        QStringList lines;
        for (const auto& [type, text] : log.messages()) {
            lines.append(text);
        }
        return lines;
    }

    QTemporaryDir folder;
    const URLSchemeHandler handler{AppDistributionChannel::direct};
    // GoogleTest builds a new fixture for each test, so messages add up within one test but never
    // carry over to the next.
    LogCapture log{QStringLiteral("com.dantrel.URLScheme")};
};

// Both schemes accept the same links. Anything after the record host is ignored, while a mode name
// is the decoded path without its outer slashes: "//Email" gives "Email", but the inner slash of
// "a/b" stays. An empty mode name, a foreign scheme or no scheme is unknown.
TEST_F(URLSchemeHandlerTests, RecordStopAndModeLinksInBothSchemes) {
    const std::pair<QString, URLSchemeAction> cases[] = {
        {"velmora://record", URLSchemeAction::record()},
        {"dantrel://record", URLSchemeAction::record()},
        {"velmora://record/anything?x=1", URLSchemeAction::record()},
        {"velmora://stop", URLSchemeAction::stop()},
        {"dantrel://stop/", URLSchemeAction::stop()},
        {"velmora://mode/Meeting%20Notes/", URLSchemeAction::mode("Meeting Notes")},
        {"dantrel://mode/a/b", URLSchemeAction::mode("a/b")},
        {"velmora://mode//Email", URLSchemeAction::mode("Email")},
        {"velmora://mode/", URLSchemeAction::unknown()},
        {"velmora://mode", URLSchemeAction::unknown()},
        {"https://record", URLSchemeAction::unknown()},
        {"record", URLSchemeAction::unknown()},
        {"velmoraa://record", URLSchemeAction::unknown()},
    };
    for (const auto& [url, action] : cases) {
        EXPECT_EQ(parse(url), action) << url.toStdString();
    }
    // Even the unknown links above log nothing; only an unrecognised host under a known scheme
    // does, as the next test shows.
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(URLSchemeHandlerTests, UnknownHostsAreLoggedByName) {
    EXPECT_EQ(parse("velmora://something-else"), URLSchemeAction::unknown());
    EXPECT_EQ(logLines(), QStringList({"Unknown URL scheme action: something-else"}));
}

// The channel is checked before the scheme: the https link logs the refusal too, whereas the
// direct channel ignores foreign schemes without a word.
TEST_F(URLSchemeHandlerTests, AChannelWithoutURLAutomationRefusesEveryLink) {
    const URLSchemeHandler appStore(AppDistributionChannel::appStore);
    EXPECT_EQ(appStore.parse(QUrl("velmora://record")), URLSchemeAction::unknown());
    EXPECT_EQ(appStore.parse(QUrl("https://example.com")), URLSchemeAction::unknown());
    EXPECT_EQ(logLines(), QStringList(2, "URL scheme ignored because this distribution channel "
                                         "does not support URL automation"));
}

// Accepts plain paths and file URLs, extensions in capitals, and a file parameter that is not the
// first. In the doubly encoded case a slash arrives as %252F, becomes %2F after one decoding and a
// slash after the second.
TEST_F(URLSchemeHandlerTests, AnExistingSupportedFileIsTranscribed) {
    const QString m4a = makeFile("memo.m4a");
    const QString upper = makeFile("LOUD.MP3");
    const QString spaced = makeFile("two words.wav");
    const std::pair<QString, QString> cases[] = {
        {"velmora://transcribe?file=" + encoded(m4a), m4a},
        {"dantrel://transcribe?file=" + encoded(QUrl::fromLocalFile(upper).toString()), upper},
        {"velmora://transcribe?name=x&file=" + encoded(spaced), spaced},
        // Encoded once more by a careful caller: decoded twice.
        {"velmora://transcribe?file=" + encoded(encoded(m4a)), m4a},
    };
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(parse(url), URLSchemeAction::transcribeFile(QUrl::fromLocalFile(path)))
            << url.toStdString();
    }
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(URLSchemeHandlerTests, TheValueIsDecodedTwiceSoAnEscapedPercentSignSurvives) {
    const QString path = makeFile("100%.wav");
    QString value = encoded(path);
    // The name travels as "100%2525.wav": the first decoding gives "100%25.wav", the second
    // "100%.wav". Encoded only once, it would be left with a bare percent sign before the second
    // decoding.
    value.replace("%25", "%2525");
    EXPECT_EQ(parse("velmora://transcribe?file=" + value),
              URLSchemeAction::transcribeFile(QUrl::fromLocalFile(path)));
}

// These links yield no usable path, so there is nothing to report as rejected. The last value
// decodes to "%zz", which is not a valid escape.
TEST_F(URLSchemeHandlerTests, MalformedTranscribeLinksAreRefusedSilently) {
    for (const QString url : {"velmora://transcribe", "velmora://transcribe?name=memo.m4a",
                              "velmora://transcribe?file=", "velmora://transcribe?file",
                              "velmora://transcribe?file=%25zz"}) {
        EXPECT_EQ(parse(url), URLSchemeAction::unknown()) << url.toStdString();
    }
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(URLSchemeHandlerTests, FilesThatCannotBeTranscribedAreRefusedWithTheirPathRedacted) {
    const QString text = makeFile("notes.txt");
    const QString noExtension = makeFile("memo");
    // A folder with a supported extension, so it can be refused only for not being a regular file.
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.m4a"));
    // This file exists and has a supported extension. The entries built from it below are
    // therefore refused for being relative or for naming another host, not for a missing file.
    const QString relative = makeFile("relative.m4a");
    const QString rejected[] = {
        folder.filePath("missing.m4a"),
        text,
        noExtension,
        folder.filePath("folder.m4a"),
        QDir(QDir::currentPath()).relativeFilePath(relative),
        // A link names files on this computer, never elsewhere.
        "https://example.com" + relative,
        "file://server.example" + relative,
        "smb://server" + relative,
    };
    for (const QString& value : rejected) {
        EXPECT_EQ(parse("velmora://transcribe?file=" + encoded(value)), URLSchemeAction::unknown())
            << value.toStdString();
    }
    // One line per value proves that each one reached the path check instead of being dropped
    // silently as malformed.
    EXPECT_EQ(logLines(), QStringList(std::size(rejected), rejectedPathLine));
    for (const QString& line : logLines()) {
        EXPECT_FALSE(line.contains(folder.path()));
    }
}

} // namespace
} // namespace velmora
