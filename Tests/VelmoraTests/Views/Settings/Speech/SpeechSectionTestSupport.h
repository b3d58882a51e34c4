#pragma once

#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Velmora/Views/Settings/Speech/SpeechSectionEnvironment.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// The dictation and engine sections over the application's real settings
// file in a temporary XDG_CONFIG_HOME, with a clock the test moves.
class SpeechSectionTest : public testing::Test {
protected:
    // Reduced motion by default, so rows come and go at once.
    SpeechSectionEnvironment environment(bool reduceMotion = true) {
        return {defaults, reduceMotion, &clock};
    }

    template <typename Section, typename... Arguments>
    std::unique_ptr<Section> make(Arguments&&... arguments) {
        auto section = std::make_unique<Section>(std::forward<Arguments>(arguments)...);
        section->resize(640, section->sizeHint().height());
        return section;
    }

    // The settings file as it is on disk; empty while it does not exist.
    QByteArray fileBytes() const {
        QFile file(defaults->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lays the section out at its current content height.
    static void fit(QWidget& section) {
        section.adjustSize();
        section.resize(640, section.sizeHint().height());
    }

    const DesignSystemScope design;
    QTemporaryDir config;
    const dantrel::test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME",
                                                              config.path().toUtf8()};
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    dantrel::test::ManualClock clock;
};

} // namespace velmora::test
