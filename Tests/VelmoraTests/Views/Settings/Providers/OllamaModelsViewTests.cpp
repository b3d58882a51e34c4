/*
 * Runs the Ollama settings panel against a loopback server and checks which view, sections, rows
 * and badge it shows for a given address and model listing. A test usually scripts the answer to
 * GET /api/tags first, because showing the panel starts a check at once. It then waits for the
 * check to end and settles fades and layouts before it reads any widget. Widgets are found by
 * object name and rows by model name, while request counts show whether an action reached the
 * server.
 */
#include "OllamaPanelFixture.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLSectionHeader.h"
#include "Velmora/Views/Settings/Providers/OllamaConnectionBadge.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularCatalog.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <set>

namespace velmora::test {
namespace {

// Keeps the catalogue's order. rowNames() returns rows from top to bottom, so comparing the two
// lists checks the order on screen as well as the names.
QStringList catalogueNames() {
    QStringList names;
    for (const OllamaPopularModel& model : OllamaPopularCatalog::models()) {
        names.append(model.name);
    }
    return names;
}

// A key pressed and released in `widget`, as the keyboard delivers it.
void typeKey(QWidget& widget, Qt::Key key, const QString& text = {}) {
    // sendEvent handles the event before it returns, so a test can read the stored address right
    // after a key without running the event loop.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &release);
}

using OllamaModelsViewTest = OllamaPanelTest;

TEST_F(OllamaModelsViewTest, AServerThatDoesNotAnswerShowsTheOfflineView) {
    // The fixture's constructor has already stored the live server's origin. The closed one must
    // replace it before the panel is shown, since showing starts the check.
    setAddress(Server::closedOrigin());
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();

    EXPECT_TRUE(panel_->showsOfflineView());
    EXPECT_TRUE(shown("ollamaOfflineView"));
    EXPECT_FALSE(shown("ollamaModelList"));
    EXPECT_EQ(child<QLabel>("offlineTitle")->text(), "Ollama Not Running");
    EXPECT_EQ(child<QLabel>("offlineHint1")->text(),
              "Check if Ollama is running in your tray, or start it from your "
              "applications.");
    EXPECT_EQ(child<QLabel>("offlineHint2")->text(),
              "If Ollama isn't installed, download it from ollama.com.");
    const auto* retry = child<QPushButton>("retryConnectionButton");
    EXPECT_EQ(retry->text(), "Retry Connection");
    EXPECT_EQ(retry->toolTip(), "Try connecting to Ollama again");

    // The same badge pointer is read again after the reconnect below, so the panel has to update
    // this widget in place and not replace it.
    const auto* badge = child<OllamaConnectionBadge>("ollamaConnectionBadge");
    EXPECT_EQ(badge->label(), "Offline");
    EXPECT_EQ(badge->accessibleName(), "Ollama status: Offline");
    EXPECT_FALSE(shown("selectedModelRow"));
    EXPECT_TRUE(child<QPushButton>("refreshButton")->isEnabled());
    EXPECT_FALSE(shown("refreshSpinner"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*panel_, "ollama-models-offline"));

    // "Retry Connection" checks again, at the address stored now.
    setAddress(harness_.server.origin());
    scriptListing({"mistral:latest"});
    child<QPushButton>("retryConnectionButton")->click();
    // The connection is waited for before checkEnds(), which is also satisfied when no check is
    // running and so could not tell whether the click had started one.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return manager_->isConnected(); }, patience));
    ASSERT_TRUE(checkEnds());
    settle();
    EXPECT_FALSE(shown("ollamaOfflineView"));
    EXPECT_TRUE(shown("ollamaModelList"));
    EXPECT_EQ(badge->accessibleName(), "Ollama status: Connected");
}

TEST_F(OllamaModelsViewTest, WhileTheFirstCheckRunsTheListShowsEverySuggestion) {
    // The gate keeps the server from answering until openGate("listing"), which holds the panel in
    // its checking state for as long as the expectations need.
    Server::Answer held = listing({"llama3.2"});
    held.headGate = "listing";
    harness_.server.script("GET", "/api/tags", {held});
    showPanel();
    ASSERT_TRUE(manager_->isChecking());
    settle();

    // Before the first answer the badge already reads "Offline", yet the offline view stays
    // hidden. That view takes over only once a check has ended without a connection.
    EXPECT_FALSE(panel_->showsOfflineView());
    EXPECT_TRUE(shown("ollamaModelList"));
    EXPECT_FALSE(shown("ollamaOfflineView"));
    EXPECT_FALSE(shown("installedHeader"));
    EXPECT_TRUE(shown("popularHeader"));
    // No installed name is known yet, so nothing is filtered out of the catalogue and the
    // installed section has no header.
    EXPECT_EQ(rowNames<OllamaPopularModelRow>(), catalogueNames());
    for (OllamaPopularModelRow* const suggestion : rows<OllamaPopularModelRow>()) {
        EXPECT_EQ(suggestion->controlState(), OllamaPopularModelRow::ControlState::idle);
    }
    EXPECT_EQ(child<OllamaConnectionBadge>("ollamaConnectionBadge")->label(), "Offline");
    EXPECT_FALSE(child<QPushButton>("refreshButton")->isEnabled());
    EXPECT_TRUE(shown("refreshSpinner"));
    // The button gives up its icon while the spinner is shown, and the end of the check must bring
    // it back.
    EXPECT_TRUE(child<QPushButton>("refreshButton")->icon().isNull());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*panel_, "ollama-models-checking"));

    harness_.server.openGate("listing");
    ASSERT_TRUE(checkEnds());
    settle();
    EXPECT_EQ(child<OllamaConnectionBadge>("ollamaConnectionBadge")->label(), "Connected");
    EXPECT_TRUE(child<QPushButton>("refreshButton")->isEnabled());
    EXPECT_FALSE(shown("refreshSpinner"));
    EXPECT_FALSE(child<QPushButton>("refreshButton")->icon().isNull());
    // Shown once, checked once: nothing polls.
    EXPECT_EQ(requestsTo("GET", "/api/tags"), 1u);
}

TEST_F(OllamaModelsViewTest, InstalledAndSuggestedSectionsCompareNamesExactly) {
    // The server lists the names unsorted and the panel shows them in name order. "mistral" and
    // "phi3" equal catalogue names, so those two suggestions disappear, while "llama3.2:latest"
    // removes none.
    scriptListing({"mistral", "llama3.2:latest", "phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();

    EXPECT_TRUE(shown("installedHeader"));
    EXPECT_TRUE(shown("popularHeader"));
    EXPECT_EQ(rowNames<OllamaInstalledModelRow>(),
              QStringList({"llama3.2:latest", "mistral", "phi3"}));
    // "llama3.2:latest" is not "llama3.2": the suggestion stays.
    EXPECT_EQ(rowNames<OllamaPopularModelRow>(),
              QStringList({"llama3.2", "llama3.2:1b", "llama3.1:8b", "gemma2:2b", "qwen2.5:3b",
                           "deepseek-r1:8b"}));
    // Nothing stored: the choice is "llama3.2", which no installed name equals.
    EXPECT_FALSE(shown("selectedModelRow"));
    for (OllamaInstalledModelRow* const installed : rows<OllamaInstalledModelRow>()) {
        EXPECT_FALSE(installed->isSelected());
    }
    // Headers read as given and draw in capitals.
    auto* installedHeader = child<VLSectionHeader>("installedHeader");
    EXPECT_EQ(installedHeader->text(), "Installed");
    EXPECT_EQ(installedHeader->font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(child<VLSectionHeader>("popularHeader")->text(), "Popular Models");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*panel_, "ollama-models-connected"));
}

TEST_F(OllamaModelsViewTest, AnEmptySectionIsLeftOut) {
    struct Case {
        const char* label;
        QStringList installed;
        bool installedShown;
        bool popularShown;
    };
    // Reporting each catalogue name as installed leaves no suggestion over, which is how the
    // second case empties the popular section.
    QStringList everything = catalogueNames();
    const Case cases[] = {
        {"no models", {}, false, true},
        {"every suggestion installed", everything, true, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.label);
        scriptListing(entry.installed);
        // Each case replaces the panel, so the rows counted below belong to this case alone.
        ASSERT_TRUE(showPanelAndWaitForCheck());
        settle();
        EXPECT_TRUE(shown("ollamaModelList"));
        EXPECT_EQ(shown("installedHeader"), entry.installedShown);
        EXPECT_EQ(shown("popularHeader"), entry.popularShown);
        EXPECT_EQ(rows<OllamaInstalledModelRow>().size(),
                  static_cast<std::size_t>(entry.installed.size()));
        EXPECT_EQ(rows<OllamaPopularModelRow>().empty(), !entry.popularShown);
    }
}

TEST_F(OllamaModelsViewTest, TheSelectedModelRowNeedsAnExactlyEqualInstalledName) {
    // Both "mistral" and "mistral:latest" are listed, so a comparison that ignored the tag would
    // select two rows. Only the full stored name may match.
    harness_.defaults->setString(AppPreferencesKeys::ollamaSelectedModel, "mistral:latest");
    scriptListing({"mistral", "mistral:latest"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    settle();
    EXPECT_TRUE(shown("selectedModelRow"));
    EXPECT_EQ(child<QLabel>("selectedModelName")->text(), "mistral:latest");
    EXPECT_TRUE(row<OllamaInstalledModelRow>("mistral:latest")->isSelected());
    EXPECT_FALSE(row<OllamaInstalledModelRow>("mistral")->isSelected());
}

TEST_F(OllamaModelsViewTest, TypingAnAddressStoresEachKeystrokeAndChecksNothing) {
    scriptListing({"phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    auto* field = child<QLineEdit>("ollamaAddressField");
    EXPECT_EQ(field->text(), harness_.server.origin());
    EXPECT_EQ(field->placeholderText(), AIProviderRuntimeConfiguration::defaultOllamaBaseURL);
    // Opening the panel has already caused a request, so this count is the baseline that typing
    // must leave unchanged.
    const std::size_t checksBefore = requestsTo("GET", "/api/tags");

    field->setFocus();
    // With all text selected, one Backspace clears the field, and the stored address must become
    // empty too instead of keeping its last value.
    field->selectAll();
    typeKey(*field, Qt::Key_Backspace);
    EXPECT_EQ(storedAddress(), "");
    const QString typed = QStringLiteral("localhost:11434");
    // After key n the setting must hold the first n characters: "l", then "lo", and the whole text
    // after the fifteenth. The character travels in the event's text, so the key code can stay
    // unknown.
    for (qsizetype length = 1; length <= typed.size(); ++length) {
        typeKey(*field, Qt::Key_unknown, QString(typed.at(length - 1)));
        EXPECT_EQ(storedAddress(), typed.left(length));
    }
    // Neither Return nor Enter may start a check, since half-typed addresses are stored as well
    // and checking is left to the refresh button.
    typeKey(*field, Qt::Key_Return);
    typeKey(*field, Qt::Key_Enter);
    EXPECT_FALSE(manager_->isChecking());

    // The next check the user starts is the first since the panel opened,
    // and it uses the typed address (no scheme: no URL, so offline).
    child<QPushButton>("refreshButton")->click();
    ASSERT_TRUE(checkEnds());
    // The count still equals the baseline although a check has run, because that check never
    // reached the loopback server.
    EXPECT_EQ(requestsTo("GET", "/api/tags"), checksBefore);
    EXPECT_TRUE(panel_->showsOfflineView());

    // A change made elsewhere shows in the field.
    setAddress(harness_.server.origin());
    // No event loop runs between the change and this read, so the field has to follow the setting
    // synchronously.
    EXPECT_EQ(field->text(), harness_.server.origin());
}

TEST_F(OllamaModelsViewTest, AnUnusableAddressOrAnswerEndsInTheOfflineView) {
    struct Case {
        const char* label;
        // std::nullopt leaves the working address in place, whereas an engaged but empty QString
        // stores an empty address. The first case depends on that difference.
        std::optional<QString> address;
        std::optional<Server::Answer> answer;
    };
    // The last case sends a well-formed listing with status 500, so the status alone has to make
    // the check fail, even though the body could be parsed.
    const Case cases[] = {
        {"empty address", QString(), std::nullopt},
        {"no scheme", QStringLiteral("localhost:11434"), std::nullopt},
        {"another scheme", QStringLiteral("ftp://host"), std::nullopt},
        {"closed port", Server::closedOrigin(), std::nullopt},
        {"HTML", std::nullopt, Server::json("<html><body>It works</body></html>")},
        {"status 500", std::nullopt, Server::json(listingBody({{"phi3", 1}}), 500)},
    };
    scriptListing({"phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.label);
        // Connected first, so that the failure is what moves the panel.
        setAddress(harness_.server.origin());
        scriptListing({"phi3"});
        child<QPushButton>("refreshButton")->click();
        ASSERT_TRUE(checkEnds());
        ASSERT_TRUE(manager_->isConnected());
        settle();
        ASSERT_TRUE(shown("ollamaModelList"));

        if (entry.address) {
            setAddress(*entry.address);
        }
        if (entry.answer) {
            harness_.server.script("GET", "/api/tags", {*entry.answer});
        }
        child<QPushButton>("refreshButton")->click();
        ASSERT_TRUE(checkEnds());
        settle();
        EXPECT_TRUE(panel_->showsOfflineView());
        EXPECT_TRUE(shown("ollamaOfflineView"));
        EXPECT_FALSE(shown("ollamaModelList"));
        EXPECT_FALSE(shown("refreshSpinner"));
        EXPECT_TRUE(child<QPushButton>("refreshButton")->isEnabled());
        EXPECT_EQ(child<OllamaConnectionBadge>("ollamaConnectionBadge")->label(), "Offline");
    }
}

TEST_F(OllamaModelsViewTest, EverySymbolThePanelDrawsHasATableRow) {
    scriptListing({"llama3.2", "phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    std::set<QString> symbols;
    // findChildren also returns hidden widgets, so symbols of controls that are not on screen now,
    // such as the failure ones, are collected too.
    for (const QWidget* const widget : panel_->findChildren<QWidget*>()) {
        // A widget without this property yields an invalid QVariant and is skipped. The set merges
        // symbols repeated from row to row.
        const QVariant symbol = widget->property("symbolName");
        if (symbol.isValid()) {
            symbols.insert(symbol.toString());
        }
    }
    // The set is compared exactly, so a symbol added to or dropped from the panel must be changed
    // here as well.
    EXPECT_EQ(symbols,
              (std::set<QString>{"arrow.clockwise", "arrow.down.circle", "checkmark.circle.fill",
                                 "exclamationmark.circle", "exclamationmark.triangle", "trash"}));
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(SymbolIcon::contains(symbol)) << symbol.toStdString();
    }
}

TEST_F(OllamaModelsViewTest, EachShowingStartsOneCheck) {
    scriptListing({"phi3"});
    ASSERT_TRUE(showPanelAndWaitForCheck());
    EXPECT_EQ(requestsTo("GET", "/api/tags"), 1u);
    // Hiding must not start a check. Showing the same panel again does, which takes the request
    // count from 1 to 2.
    panel_->hide();
    EXPECT_FALSE(manager_->isChecking());
    panel_->show();
    ASSERT_TRUE(checkEnds());
    EXPECT_EQ(requestsTo("GET", "/api/tags"), 2u);
}

} // namespace
} // namespace velmora::test
