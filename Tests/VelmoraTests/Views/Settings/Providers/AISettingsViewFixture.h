#pragma once

#include "Design/ComponentTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Settings/Providers/AIProviderKeySection.h"
#include "Velmora/Views/Settings/Providers/AISettingsView.h"
#include "Velmora/Views/Settings/Providers/CloudDictationKeySection.h"
#include "Velmora/Views/Settings/Providers/ProviderKeyField.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"
#include "VelmoraCoreTests/System/KeychainTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora::test {

// The AI providers page over a keychain of the test's choosing (in memory
// unless a test swaps in another before showing the page), its own settings
// file, and a loopback server that speaks every provider's API and the local
// model server's. The page's marks and animations run on a manual clock;
// the connection test's timing on the transport's.
class AISettingsViewTest : public testing::Test {
protected:
    static constexpr std::chrono::seconds patience{30};

    AISettingsViewTest() {
        harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL, harness_.server.origin());
        harness_.server.script("GET", "/api/tags",
                               {LoopbackProviderServer::json(R"({"models":[]})")});
    }

    ~AISettingsViewTest() override { page_.reset(); }

    void useKeychain(KeychainClient client) {
        keys_ =
            std::make_unique<APIKeyManager>(std::move(client), AppPreferences(harness_.defaults));
    }

    AISettingsView& makePage() {
        page_ = std::make_unique<AISettingsView>(AISettingsView::Services{
            *keys_, harness_.defaults,
            ProviderConnectionTest(harness_.transport,
                                   ProviderEndpoints::allAt(harness_.server.origin()),
                                   harness_.defaults),
            ollama_, uiClock_});
        page_->resize(760, page_->sizeHint().height());
        return *page_;
    }

    // Makes and shows the page, and waits for its keys to load.
    AISettingsView& showPage() {
        makePage();
        page_->show();
        EXPECT_TRUE(keychainIdle());
        return *page_;
    }

    bool keychainIdle() {
        return dantrel::test::runEventLoopUntil([&] { return page_->pendingKeychainWork() == 0; },
                                                patience);
    }

    // Lets every fade finish and the layouts catch up.
    void settle() {
        uiClock_.advance(std::chrono::milliseconds(900));
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        page_->resize(page_->width(), page_->sizeHint().height());
        QApplication::sendPostedEvents();
    }

    ProviderKeyField& aiField(AIProvider provider) const {
        return page_->aiSection(provider)->keyField();
    }
    ProviderKeyField& cloudField(CloudProvider provider) const {
        return page_->cloudSection(provider)->keyField();
    }

    // Characters typed one by one, as the keyboard delivers them.
    static void type(QLineEdit& field, const QString& text) {
        field.setFocus();
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(&field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier,
                              QString(character));
            QCoreApplication::sendEvent(&field, &release);
        }
    }

    static void pressKey(QLineEdit& field, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&field, &release);
    }

    // Everything selected and deleted with the keyboard.
    static void clear(QLineEdit& field) {
        field.setFocus();
        field.selectAll();
        pressKey(field, Qt::Key_Backspace);
    }

    QByteArray settingsFile() const {
        QFile file(harness_.folder.filePath(QStringLiteral("settings.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ProviderTestHarness harness_;
    dantrel::test::ManualClock uiClock_;
    FakeKeychain keychain_;
    std::unique_ptr<APIKeyManager> keys_ =
        std::make_unique<APIKeyManager>(keychain_.client(), AppPreferences(harness_.defaults));
    OllamaModelManager ollama_{harness_.transport, harness_.defaults};
    DesignSystemScope design_;
    std::unique_ptr<AISettingsView> page_;
};

} // namespace velmora::test
