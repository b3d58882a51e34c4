#pragma once

#include "Support/CommandRunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace velmora::test {

// For one scope, makes both the C library's locale and Qt's default locale
// German, whose decimal separator is a comma. Where the system has no
// de_DE.UTF-8 locale installed, compiles one from the system's locale
// sources into the temporary folder (LOCPATH). isActive() tells whether the
// C locale really changed.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
        : previousCLocale_(std::setlocale(LC_ALL, nullptr)), previousQtLocale_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        if (std::setlocale(LC_ALL, localeName) != nullptr) {
            active_ = true;
            return;
        }
        const QString folder = QDir::temp().filePath(QStringLiteral("locales"));
        QDir().mkpath(folder);
        const dantrel::test::CommandResult compiled = dantrel::test::runCommand(
            QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
             QStringLiteral("UTF-8"), QDir(folder).filePath(QString::fromLatin1(localeName))});
        if (compiled.exitCode != 0) {
            return;
        }
        previousLocalePath_ = qEnvironmentVariableIsSet("LOCPATH")
                                  ? std::optional<QByteArray>(qgetenv("LOCPATH"))
                                  : std::nullopt;
        qputenv("LOCPATH", QFile::encodeName(folder));
        active_ = std::setlocale(LC_ALL, localeName) != nullptr;
    }

    ~DecimalCommaLocale() {
        std::setlocale(LC_ALL, previousCLocale_.c_str());
        if (previousLocalePath_) {
            qputenv("LOCPATH", *previousLocalePath_);
        } else {
            qunsetenv("LOCPATH");
        }
        QLocale::setDefault(previousQtLocale_);
    }

    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool isActive() const { return active_; }

    // What printf makes of 2.5 under the current C locale.
    static std::string printedTwoAndAHalf() {
        char text[16] = {};
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        return text;
    }

private:
    static constexpr const char* localeName = "de_DE.UTF-8";
    std::string previousCLocale_;
    QLocale previousQtLocale_;
    std::optional<QByteArray> previousLocalePath_;
    bool active_ = false;
};

// Runs check with a decimal-comma locale in force, after making sure the C
// library and Qt both write 2.5 as "2,5". Skips the calling test when no
// such locale can be had.
inline void underDecimalCommaLocale(const std::function<void()>& check) {
    const DecimalCommaLocale german;
    if (!german.isActive()) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale could be installed or compiled";
    }
    ASSERT_EQ(DecimalCommaLocale::printedTwoAndAHalf(), "2,5");
    ASSERT_EQ(QLocale().toString(2.5), QStringLiteral("2,5"));
    check();
}

} // namespace velmora::test
