/*
 * Checks the rows for suggested models: how a pull's fraction becomes a percentage, and how a row
 * switches between its download button, progress and failure controls. A click on a row starts a
 * pull through the manager, and the scripted stream drives what the row shows. Gates stop the
 * server at chosen points, so that each intermediate state can be read before the next gate is
 * opened. The state belongs to the manager, which is why a failure outlives the panel that showed
 * it.
 */
#include "OllamaPanelFixture.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLTruncatedText.h"

#include <QProgressBar>

#include <limits>

namespace velmora::test {
namespace {

using State = OllamaPopularModelRow::ControlState;

TEST(OllamaPopularModelRowPercent, IsTruncatedAndHeldWithinZeroToOneHundred) {
    struct Case {
        double fraction;
        int percent;
    };
    // Truncation turns 0.4267 into 42 and 0.999 into 99, so "100%" does not appear before the pull
    // is complete. Values outside the range are clamped, and NaN, which no ordinary comparison
    // would clamp, must give 0.
    const Case cases[] = {
        {0.0, 0},
        {0.4267, 42},
        {0.999, 99},
        {1.0, 100},
        {1.5, 100},
        {-0.25, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.fraction);
        EXPECT_EQ(OllamaPopularModelRow::wholePercent(entry.fraction), entry.percent);
        EXPECT_EQ(OllamaPopularModelRow::percentText(entry.fraction),
                  QStringLiteral("%1%").arg(entry.percent));
    }
}

class OllamaPopularModelRowTest : public OllamaPanelTest {
protected:
    void SetUp() override {
        // With nothing installed, the whole catalogue is offered, so the tests can count on
        // finding the suggestions they name.
        scriptListing({});
        ASSERT_TRUE(showPanelAndWaitForCheck());
        settle();
    }

    // The reference is into the current panel and ends with it, so a test that calls showPanel()
    // again has to fetch the row anew.
    OllamaPopularModelRow& suggestion(const QString& name = QStringLiteral("llama3.2")) {
        OllamaPopularModelRow* const found = row<OllamaPopularModelRow>(name);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    template <typename Widget>
    static Widget* part(OllamaPopularModelRow& row, const QString& name) {
        // The search stays inside one row, since the same object names occur in other rows and a
        // search of the whole panel could return a part of the wrong one.
        auto* found = row.findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    static QString percentShown(OllamaPopularModelRow& row) {
        return part<QLabel>(row, "pullPercent")->text();
    }

    // The control showing once its fade has finished.
    bool controlShown(OllamaPopularModelRow& row, const QString& name) {
        // Controls fade in and out, so visibility is read only after the fades have ended.
        // Settling also processes events, so a state that must hold across this call needs a
        // closed gate on the server.
        settle();
        return part<QWidget>(row, name)->isVisibleTo(&row);
    }

    void clickDownload(OllamaPopularModelRow& row) {
        auto* download = part<QPushButton>(row, "downloadButton");
        // click() runs its handlers before it returns, so the row's new state can be checked on
        // the next line.
        download->click();
    }
};

TEST_F(OllamaPopularModelRowTest, ARowShowsNameSizeAndATwoLineDescription) {
    OllamaPopularModelRow& row = suggestion("llama3.2");
    EXPECT_EQ(part<QLabel>(row, "modelName")->text(), "llama3.2");
    EXPECT_EQ(part<TagBadge>(row, "parameterSizeBadge")->label(), row.model().parameterSize);
    EXPECT_EQ(part<TagBadge>(row, "parameterSizeBadge")->color(), VLColor::textTertiary());
    auto* description = part<VLTruncatedText>(row, "modelDescription");
    // The label may cut its text to fit two lines, so the comparison uses the full text and not
    // what is drawn.
    EXPECT_EQ(description->fullText(), row.model().description);
    EXPECT_EQ(description->lineLimit(), 2);
    auto* download = part<QPushButton>(row, "downloadButton");
    EXPECT_EQ(download->toolTip(), "Download llama3.2");
    EXPECT_EQ(download->accessibleName(), "Download llama3.2");
    EXPECT_TRUE(controlShown(row, "downloadButton"));
    EXPECT_FALSE(controlShown(row, "pullProgress"));
    EXPECT_FALSE(controlShown(row, "pullFailed"));
}

TEST_F(OllamaPopularModelRowTest, APullShowsLiveProgressAndTheModelMovesToInstalled) {
    // "head" keeps the row at 0% until the server may answer, "progress" stops before the line
    // with the byte counts, and "finish" stops before the success line.
    harness_.server.script(
        "POST", "/api/pull",
        {pullStream({line({{"status", "pulling manifest"}}),
                     line({{"status", "downloading"}, {"total", 10000}, {"completed", 4267}}),
                     line({{"status", "success"}})},
                    {{1, "progress"}, {2, "finish"}}, "head")});
    OllamaPopularModelRow& row = suggestion("llama3.2");
    clickDownload(row);

    // At once, before the server has answered anything.
    EXPECT_EQ(row.controlState(), State::downloading);
    EXPECT_EQ(percentShown(row), "0%");
    EXPECT_EQ(part<QProgressBar>(row, "pullProgressBar")->value(), 0);
    EXPECT_TRUE(controlShown(row, "pullProgress"));
    EXPECT_FALSE(controlShown(row, "downloadButton"));
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return requestsTo("POST", "/api/pull") == 1u; }, patience));

    harness_.server.openGate("head");
    harness_.server.openGate("progress");
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return percentShown(row) == "42%"; }, patience));
    auto* bar = part<QProgressBar>(row, "pullProgressBar");
    // 4267 of 10000 is 0.4267. A bar with only 100 steps would stand at 0.42, which is outside the
    // tolerance of 0.001, so the bar has to be finer than the percentage text.
    EXPECT_NEAR(static_cast<double>(bar->value()) / bar->maximum(), 0.4267, 0.001);
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*panel_, "ollama-models-pulling"));

    // The new listing is scripted before the pull may finish, because the manager asks for the
    // models again as soon as it succeeds.
    scriptListing({"llama3.2"});
    harness_.server.openGate("finish");
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !manager_->isPulling("llama3.2"); },
                                                 patience));
    settle();
    // From here on names are compared instead of using the row reference, since the installed
    // model is no longer among the suggestions.
    EXPECT_EQ(rowNames<OllamaInstalledModelRow>(), QStringList{"llama3.2"});
    EXPECT_FALSE(rowNames<OllamaPopularModelRow>().contains("llama3.2"));
    EXPECT_EQ(harness_.server.requests().back().path, "/api/tags");
}

TEST_F(OllamaPopularModelRowTest, AFailedPullShowsTheServersTextAndRetries) {
    harness_.server.script("POST", "/api/pull", {Server::json(R"({"error":"boom"})", 500)});
    OllamaPopularModelRow& row = suggestion("phi3");
    clickDownload(row);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return row.controlState() == State::failed; }, patience));
    EXPECT_TRUE(controlShown(row, "pullFailed"));
    EXPECT_FALSE(controlShown(row, "pullProgress"));
    EXPECT_FALSE(controlShown(row, "downloadButton"));
    // For this answer the tooltip carries "Server error" and not the "boom" of the body.
    EXPECT_EQ(part<QLabel>(row, "pullErrorSymbol")->toolTip(), "Server error");
    auto* retry = part<QPushButton>(row, "retryButton");
    EXPECT_EQ(retry->toolTip(), "Retry download");
    EXPECT_EQ(retry->accessibleName(), "Retry download");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*panel_, "ollama-models-failed"));

    // A new panel over the same manager still shows the failure.
    showPanel();
    ASSERT_TRUE(checkEnds());
    settle();
    // Showing a second panel destroyed the first one together with its row, so the suggestion is
    // looked up again.
    OllamaPopularModelRow& again = suggestion("phi3");
    EXPECT_EQ(again.controlState(), State::failed);

    // The gate "never" is not opened, so the retried pull stays at 0% while the progress control
    // is checked, and the test ends with it still under way.
    harness_.server.script("POST", "/api/pull", {pullStream({}, {}, "never")});
    part<QPushButton>(again, "retryButton")->click();
    EXPECT_EQ(again.controlState(), State::downloading);
    EXPECT_EQ(percentShown(again), "0%");
    EXPECT_TRUE(controlShown(again, "pullProgress"));
    EXPECT_FALSE(controlShown(again, "pullFailed"));
}

TEST_F(OllamaPopularModelRowTest, OddPullStreamsNeverLeaveARowSpinning) {
    struct Case {
        const char* label;
        std::vector<std::string> chunks;
        QString shownBeforeTheEnd;
        std::string endGate;
    };
    // Neither stream contains a success line. In the first, 6 of 4 is 1.5, which is held at 100%.
    // In the second, 1 of 4 gives 25%, and the broken last line must not change that.
    const Case cases[] = {
        {"more completed than total",
         {line({{"status", "downloading"}, {"total", 4}, {"completed", 6}})},
         "100%",
         "end-over"},
        {"cut in the middle of a line",
         {line({{"status", "downloading"}, {"total", 4}, {"completed", 1}}),
          R"({"status":"downloading","total":4,"compl)"},
         "25%",
         "end-cut"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.label);
        harness_.server.script("POST", "/api/pull",
                               {pullStream(entry.chunks, {{entry.chunks.size(), entry.endGate}})});
        OllamaPopularModelRow& row = suggestion("mistral");
        clickDownload(row);
        ASSERT_TRUE(dantrel::test::runEventLoopUntil(
            [&] { return percentShown(row) == entry.shownBeforeTheEnd; }, patience));
        auto* bar = part<QProgressBar>(row, "pullProgressBar");
        EXPECT_GE(bar->value(), bar->minimum());
        EXPECT_LE(bar->value(), bar->maximum());

        harness_.server.openGate(entry.endGate);
        ASSERT_TRUE(dantrel::test::runEventLoopUntil(
            [&] { return !manager_->isPulling("mistral"); }, patience));
        // A stream that ends without success returns the row to idle, not to failed, so the
        // download button is offered again.
        EXPECT_EQ(row.controlState(), State::idle);
        EXPECT_TRUE(controlShown(row, "downloadButton"));
        EXPECT_FALSE(controlShown(row, "pullProgress"));
    }
}

} // namespace
} // namespace velmora::test
