/*
 * Drives the rows for installed models inside a panel that talks to a scripted HTTP server, and
 * checks what the user sees against what is stored and sent. Each test scripts the model listing
 * first, shows the panel and waits for its check, then settles before looking up rows. Choosing a
 * model is checked straight after the click, while deletion goes through an alert and a server
 * reply and so has to be awaited. Hover colours and the layout of very long names are covered as
 * well.
 */
#include "OllamaPanelFixture.h"
#include "Support/LogCapture.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"

#include <QMessageBox>

namespace velmora::test {
namespace {

using OllamaInstalledModelRowTest = OllamaPanelTest;

TEST_F(OllamaInstalledModelRowTest, UseChoosesTheModelAndMovesTheCheckMarkAtOnce) {
    scriptListing({"llama3.2", "mistral:latest"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();

    OllamaInstalledModelRow* const chosen = row<OllamaInstalledModelRow>("llama3.2");
    OllamaInstalledModelRow* const other = row<OllamaInstalledModelRow>("mistral:latest");
    // Stops the test here if either row is absent, because both pointers are dereferenced below.
    ASSERT_TRUE(chosen && other);
    // The default choice is installed under exactly its name.
    EXPECT_TRUE(chosen->isSelected());
    // isVisibleTo(row) asks whether the widget would show if the row did, so the result does not
    // depend on the state of the window around it.
    EXPECT_TRUE(chosen->findChild<QWidget*>("selectedCheckmark")->isVisibleTo(chosen));
    EXPECT_FALSE(chosen->findChild<QWidget*>("useButton")->isVisibleTo(chosen));
    EXPECT_FALSE(chosen->findChild<QWidget*>("deleteButton")->isVisibleTo(chosen));
    EXPECT_EQ(chosen->backgroundColor(), VLColor::withOpacity(VLColor::primary(), 0.05));
    EXPECT_EQ(chosen->findChild<VLLabel*>("modelName")->color(), VLColor::primary());
    EXPECT_EQ(child<QLabel>("selectedModelName")->text(), "llama3.2");

    auto* use = other->findChild<QPushButton*>("useButton");
    ASSERT_TRUE(use->isVisibleTo(other));
    EXPECT_EQ(use->text(), "Use");
    EXPECT_EQ(use->toolTip(), "Switch to this Ollama model");
    use->click();

    // No event loop runs between the click and these checks, so the preference, both rows and the
    // panel's label must all be updated before click() returns. The stored value keeps the tag
    // exactly as listed.
    EXPECT_EQ(harness_.defaults->string(AppPreferencesKeys::ollamaSelectedModel),
              std::optional<QString>("mistral:latest"));
    EXPECT_TRUE(other->isSelected());
    EXPECT_TRUE(other->findChild<QWidget*>("selectedCheckmark")->isVisibleTo(other));
    EXPECT_FALSE(other->findChild<QWidget*>("modelActions")->isVisibleTo(other));
    EXPECT_FALSE(chosen->findChild<QWidget*>("selectedCheckmark")->isVisibleTo(chosen));
    EXPECT_TRUE(chosen->findChild<QWidget*>("useButton")->isVisibleTo(chosen));
    EXPECT_EQ(chosen->findChild<VLLabel*>("modelName")->color(), VLColor::textPrimary());
    EXPECT_EQ(child<QLabel>("selectedModelName")->text(), "mistral:latest");
    // Choosing is local: nothing was sent.
    EXPECT_EQ(harness_.server.requestCount(), 1u);
}

TEST_F(OllamaInstalledModelRowTest, TheRowLightsUnderThePointer) {
    // Without llama3.2 in the listing, the only row is not the chosen one, so its resting
    // background is clear rather than the selection tint.
    scriptListing({"phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();
    OllamaInstalledModelRow* const installed = row<OllamaInstalledModelRow>("phi3");
    ASSERT_TRUE(installed);
    // Whatever the real pointer did while the window appeared.
    sendLeave(*installed);
    settle();
    // Only alpha is compared, since any fully transparent colour looks the same whatever its other
    // channels hold.
    EXPECT_EQ(installed->backgroundColor().alpha(), 0);
    sendEnter(*installed);
    settle();
    EXPECT_TRUE(installed->isHovered());
    EXPECT_EQ(installed->backgroundColor(), VLColor::withOpacity(VLColor::surface(), 0.5));
    sendLeave(*installed);
    settle();
    EXPECT_FALSE(installed->isHovered());
    EXPECT_EQ(installed->backgroundColor().alpha(), 0);
}

// Adds the steps for opening a row's delete alert and finding its buttons, shared by the tests
// that cancel and confirm.
class OllamaDeleteConfirmationTest : public OllamaPanelTest {
protected:
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value;
    // callers assert the returned box instead. The alert must already be reported as shown when
    // click() returns, so opening it cannot block in a nested event loop.
    QMessageBox* openConfirmation(OllamaInstalledModelRow& installed) {
        auto* trash = installed.findChild<QPushButton*>("deleteButton");
        EXPECT_EQ(trash->toolTip(), "Delete this model");
        EXPECT_EQ(trash->accessibleName(), "Delete model");
        trash->click();
        EXPECT_TRUE(installed.isDeleteConfirmationShown());
        return installed.deleteConfirmation();
    }

    static QPushButton* button(QMessageBox& box, const QString& name) {
        return box.findChild<QPushButton*>(name);
    }
};

TEST_F(OllamaDeleteConfirmationTest, TheAlertNamesTheModelAndItsSize) {
    // Sizes are given explicitly because the alert text depends on them. Units are powers of 1024:
    // 637,700,138 / 1,048,576 is about 608.2, shown as "608 MB", where decimal units would give
    // 638.
    harness_.server.script(
        "GET", "/api/tags",
        {Server::json(listingBody({{"llama3.2", modelSize}, {"tinyllama", 637'700'138LL}}))});
    // A choice that matches no listed model leaves both rows unselected. Otherwise llama3.2 would
    // be the chosen row, which hides its delete button.
    harness_.defaults->setString(AppPreferencesKeys::ollamaSelectedModel, "none");
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();

    struct Case {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"llama3.2", "This model (1.9 GB) will be removed. You can re-pull it from the catalog."},
        {"tinyllama", "This model (608 MB) will be removed. You can re-pull it from the catalog."},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        OllamaInstalledModelRow* const installed = row<OllamaInstalledModelRow>(entry.name);
        ASSERT_TRUE(installed);
        QMessageBox* const box = openConfirmation(*installed);
        ASSERT_TRUE(box);
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return box->isVisible(); }, patience));
        EXPECT_EQ(box->text(), QStringLiteral("Delete %1?").arg(entry.name));
        EXPECT_EQ(box->informativeText(), entry.message);
        EXPECT_EQ(button(*box, "cancelDeleteButton")->text(), "Cancel");
        EXPECT_EQ(button(*box, "confirmDeleteButton")->text(), "Delete");
        if (entry.name == "llama3.2") {
            EXPECT_TRUE(dantrel::test::saveScreenshot(*box, "ollama-models-delete-alert"));
        }
        // Cancel only closes the alert.
        button(*box, "cancelDeleteButton")->click();
        // The alert has to be gone before the next pass opens one on another row.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil(
            [&] { return !installed->isDeleteConfirmationShown(); }, patience));
    }
    EXPECT_EQ(requestsTo("DELETE", "/api/delete"), 0u);
    EXPECT_EQ(rowNames<OllamaInstalledModelRow>(), QStringList({"llama3.2", "tinyllama"}));
}

TEST_F(OllamaDeleteConfirmationTest, ADeletedModelLeavesAndARefusedOneStaysSilently) {
    scriptListing({"llama3.2", "mistral", "phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();

    // Refused: the row stays and nothing is shown; the manager only logs.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.OllamaService"));
    harness_.server.script("DELETE", "/api/delete",
                           {Server::json(R"({"error":"not found"})", 404)});
    QMessageBox* box = openConfirmation(*row<OllamaInstalledModelRow>("mistral"));
    ASSERT_TRUE(box);
    button(*box, "confirmDeleteButton")->click();
    // A refusal changes nothing on screen, so the log line is the only sign that the reply was
    // handled. Checking the rows without this wait could pass simply because the 404 had not
    // arrived yet.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] {
            const auto messages = log.messages();
            return std::any_of(messages.begin(), messages.end(), [](const auto& message) {
                return message.second == "Ollama delete returned status 404 for mistral";
            });
        },
        patience));
    settle();
    EXPECT_EQ(rowNames<OllamaInstalledModelRow>(), QStringList({"llama3.2", "mistral", "phi3"}));

    harness_.server.script("DELETE", "/api/delete", {Server::json("{}")});
    box = openConfirmation(*row<OllamaInstalledModelRow>("phi3"));
    ASSERT_TRUE(box);
    button(*box, "confirmDeleteButton")->click();
    // The wait ends when the manager drops the model; the settle that follows lets the panel catch
    // up before its rows are read.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return !manager_->isInstalled("phi3"); }, patience));
    settle();

    EXPECT_EQ(rowNames<OllamaInstalledModelRow>(), QStringList({"llama3.2", "mistral"}));
    // Covers the alerts of both the refused and the accepted deletion, and any error box that
    // might have been raised.
    EXPECT_TRUE(panel_->findChildren<QMessageBox*>().isEmpty());
    EXPECT_TRUE(manager_->pullError().isEmpty());
    // "phi3" is a suggestion again.
    EXPECT_TRUE(rowNames<OllamaPopularModelRow>().contains("phi3"));
    const auto requests = harness_.server.requests();
    QStringList bodies;
    // The refused request is recorded too, so the exact list proves one request per confirmation,
    // in order and without a retry.
    for (const auto& request : requests) {
        if (request.method == "DELETE") {
            bodies.append(QString::fromStdString(request.body));
        }
    }
    EXPECT_EQ(bodies, QStringList({R"({"name":"mistral"})", R"({"name":"phi3"})"}));
}

TEST_F(OllamaInstalledModelRowTest, LongAndOddNamesStayOnOneElidedLine) {
    // 300 letters plus ":latest" make 307 characters, far more than a row can show.
    const QString longName = QString(300, QLatin1Char('m')) + QStringLiteral(":latest");
    scriptListing({"my model/with spaces:7b", longName});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();
    const int widthBefore = panel_->width();

    for (OllamaInstalledModelRow* const installed : rows<OllamaInstalledModelRow>()) {
        const auto* name = installed->findChild<VLLabel*>("modelName");
        EXPECT_EQ(name->text(), installed->model().name);
        // The limit follows the label's own font: with a line height of 16 it is 32 pixels, which
        // a name wrapped over many lines would exceed.
        EXPECT_LE(name->height(), 2 * QFontMetrics(name->font()).height());
        EXPECT_LE(installed->width(), panel_->width());
    }
    const auto* longLabel =
        row<OllamaInstalledModelRow>(longName)->findChild<VLLabel*>("modelName");
    // text() still holds the full name, while displayedText() is what is painted; U+2026 is the
    // ellipsis, so the cut falls at the end of the name.
    EXPECT_TRUE(longLabel->displayedText().endsWith(QChar(0x2026)));
    // A label that demanded room for its full text would raise the panel's minimum width beyond
    // its actual width.
    EXPECT_LE(panel_->minimumSizeHint().width(), widthBefore);
    EXPECT_EQ(panel_->width(), widthBefore);
}

} // namespace
} // namespace velmora::test
