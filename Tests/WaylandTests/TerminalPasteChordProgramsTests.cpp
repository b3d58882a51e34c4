// The paste chords as the real programs Debian ships take them, on the
// suite's sway: the program's own clipboard puts one text on the clipboard
// and the primary selection, its own virtual keyboard sends the chord, and
// what arrives is read from the program (a terminal hands its bytes to a
// raw-mode reader inside it). A program that is not installed is left out.
#include "GtkTextFieldProgram.h"
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/ProcessGroup.h"
#include "Support/TestDbusDaemon.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"
#include "VelmoraCore/Text/Insertion/TerminalPasteChord.h"
#include "VelmoraCore/Text/Insertion/TextInsertionReliabilityPolicy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace dantrel::test {
namespace TerminalPasteChordProgramsTests {

using namespace std::chrono_literals;
using velmora::KeystrokeRoad;
using velmora::SyntheticKeystroke;

const QString programs = QStringLiteral(DANTREL_WAYLAND_TEST_PROGRAMS);

// What a chord made the program receive.
enum class Arrival { text, literalControlV, nothing };

struct Row {
    const char* program;
    // The app id its window has on the compositor.
    const char* appId;
    Arrival controlV;
    Arrival controlShiftV;
    Arrival shiftInsert;
};

// A real program's window on the sway, in a process group of its own (a
// terminal's server and its children end with it), and what it received.
class Program {
public:
    Program(const HeadlessSway& sway, const QString& command, const QStringList& arguments,
            QString received)
        : received_(std::move(received)) {
        QProcessEnvironment environment = sway.clientEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        GtkTextFieldProgram::useWayland(environment);
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        // GNOME Terminal's server refuses a locale that is not UTF-8, as a
        // login without LANG has.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process_.setProcessEnvironment(environment);
        leadOwnProcessGroup(process_);
        process_.start(command, arguments);
    }
    ~Program() { stopProcessGroup(process_); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QString received() const {
        QFile file(received_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    const QString received_;
    QProcess process_;
};

class TerminalPasteChordProgramsTest : public HeadlessSwayTest {
protected:
    // Starts the named program if it is installed; null otherwise.
    std::unique_ptr<Program> start(const QString& name) {
        const QString python = GtkTextFieldProgram::python();
        const QString received = folder.filePath(name + QStringLiteral(".received"));
        const QStringList reader{python, programs + QStringLiteral("/received-bytes.py"), received};
        if (name == QLatin1StringView("GTK 3 text field")) {
            if (!GtkTextFieldProgram::isInstalled()) {
                return nullptr;
            }
            return std::make_unique<Program>(
                sway(), python,
                GtkTextFieldProgram::arguments(received,
                                               QStringLiteral("org.dantrel.GtkTextField")),
                received);
        }
        const QString executable = QStandardPaths::findExecutable(name);
        if (executable.isEmpty()) {
            return nullptr;
        }
        if (name == QLatin1StringView("foot")) {
            return std::make_unique<Program>(sway(), executable, reader, received);
        }
        if (name == QLatin1StringView("konsole")) {
            return std::make_unique<Program>(
                sway(), executable,
                QStringList{QStringLiteral("--separate"), QStringLiteral("-e")} + reader, received);
        }
        // GNOME Terminal's server is started on a session bus of its own,
        // which starts nothing else the machine has installed.
        return std::make_unique<Program>(
            sway(), QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--config-file=") + terminalBusConfiguration(),
                        QStringLiteral("--"), executable, QStringLiteral("--wait"),
                        QStringLiteral("--")} +
                reader,
            received);
    }

    // The configuration of GNOME Terminal's bus: its server the only
    // service there.
    QString terminalBusConfiguration() {
        const QString services = folder.filePath(QStringLiteral("terminal-services"));
        const QString server = QStringLiteral("org.gnome.Terminal.service");
        QDir().mkpath(services);
        QFile::link(QStringLiteral("/usr/share/dbus-1/services/") + server,
                    services + u'/' + server);
        const QString file = folder.filePath(QStringLiteral("terminal-bus.conf"));
        QFile configuration(file);
        if (configuration.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            configuration.write(
                sessionBusConfiguration(folder.filePath(QStringLiteral("terminal-bus")), {services})
                    .toUtf8());
        }
        return file;
    }

    // Waits until the window of the program with this app id has the focus
    // (not the last row's, which may still be closing).
    // Says which window had it otherwise.
    testing::AssertionResult waitUntilFocused(const QString& appId) {
        const velmora::WaylandActiveToplevelReader toplevels(connection, waylandTestLog());
        std::optional<QString> seen;
        if (runEventLoopUntil(
                [&] {
                    // Kept once seen: the wait asks again at its end.
                    if (seen != appId) {
                        const std::optional<velmora::ActiveWindowInfo> active =
                            toplevels.activeWindow();
                        seen = active ? active->desktopEntryId : std::nullopt;
                    }
                    return seen == appId;
                },
                30s)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "the active window is " << seen.value_or(QStringLiteral("none")).toStdString();
    }

    bool send(SyntheticKeystroke keystroke) {
        std::optional<bool> sent;
        keyboard->send(keystroke, [&](KeystrokeRoad::Outcome outcome) {
            sent = outcome == KeystrokeRoad::Outcome::sent;
        });
        runEventLoopUntil([&] { return sent.has_value(); }, 5s);
        return sent.value_or(false);
    }

    // Puts text on both selections, sends the chord after the insertion's
    // own paste delay (GNOME Terminal takes a paste chord that comes with the
    // clipboard's change as nothing) and says what arrived: the text, a
    // literal ^V, or nothing before the Return sent after it. Each chord's
    // text is its own and only the number of ^V and carriage returns is
    // compared, as a text field reports its Returns after its text.
    Arrival arrivalOf(SyntheticKeystroke chord, const QString& text,
                      const std::function<QString()>& received) {
        pasteboard->setString(text);
        EXPECT_TRUE(pasteboard->setPrimarySelection(text));
        runEventLoopUntil(
            [] { return false; },
            std::chrono::milliseconds(static_cast<int>(
                velmora::TextInsertionReliabilityPolicy::defaultPasteDelayMilliseconds)));
        const qsizetype literalsBefore = received().count(QChar(0x16));
        const qsizetype returnsBefore = received().count(u'\r');
        if (!send(chord)) {
            ADD_FAILURE() << "the chord was not sent";
            return Arrival::nothing;
        }
        const auto arrived = [&] {
            return received().contains(text);
        };
        const auto literal = [&] {
            return received().count(QChar(0x16)) > literalsBefore;
        };
        runEventLoopUntil([&] { return arrived() || literal(); }, 3s);
        if (!arrived() && !literal()) {
            // Nothing yet: the Return after it shows the chord was handled.
            EXPECT_TRUE(send(SyntheticKeystroke::returnKey));
            EXPECT_TRUE(
                runEventLoopUntil([&] { return received().count(u'\r') > returnsBefore; }, 10s));
        }
        if (arrived()) {
            return Arrival::text;
        }
        return literal() ? Arrival::literalControlV : Arrival::nothing;
    }

    QTemporaryDir folder;
    ManualClock clock;
    const std::shared_ptr<velmora::WaylandConnection> connection = connectToSway();
    const std::shared_ptr<velmora::WaylandDataControlPasteboard> pasteboard =
        std::make_shared<velmora::WaylandDataControlPasteboard>(connection, waylandTestLog());
    const std::shared_ptr<velmora::WaylandVirtualKeyboardRoad> keyboard =
        std::make_shared<velmora::WaylandVirtualKeyboardRoad>(connection, clock, waylandTestLog());
};

} // namespace TerminalPasteChordProgramsTests

using namespace TerminalPasteChordProgramsTests;

// Control+V is a literal ^V in every terminal, Control+Shift+V pastes
// nothing in a text field, and Shift+Insert pastes in all of them: the chord
// for an application nothing names.
TEST_F(TerminalPasteChordProgramsTest, ShiftInsertPastesInEveryTerminalAndTextField) {
    ASSERT_EQ(velmora::TerminalPasteChord::unknownApplicationKeystroke,
              SyntheticKeystroke::shiftInsert);
    const Row rows[] = {
        {"foot", "foot", Arrival::literalControlV, Arrival::text, Arrival::text},
        {"konsole", "org.kde.konsole", Arrival::literalControlV, Arrival::text, Arrival::text},
        {"gnome-terminal", "gnome-terminal-server", Arrival::literalControlV, Arrival::text,
         Arrival::text},
        {"GTK 3 text field", "org.dantrel.GtkTextField", Arrival::text, Arrival::nothing,
         Arrival::text},
        {"Qt text field", "org.dantrel.QtTextField", Arrival::text, Arrival::nothing,
         Arrival::text},
    };
    int measured = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program);
        const QString name = QString::fromLatin1(row.program);
        std::unique_ptr<Program> program;
        std::unique_ptr<WaylandTestTarget> qtField;
        std::function<QString()> received;
        if (name == QLatin1StringView("Qt text field")) {
            qtField = std::make_unique<WaylandTestTarget>(sway(), QString::fromLatin1(row.appId));
            ASSERT_TRUE(qtField->waitUntilFocused()) << qtField->errors().toStdString();
            received = [&] {
                QString text = qtField->pastes().join(QString());
                text += QString(qtField->keys().count(QStringLiteral("Return")), u'\r');
                return text;
            };
        } else {
            program = start(name);
            if (!program) {
                std::printf("%s is not installed: left out\n", row.program);
                continue;
            }
            ASSERT_TRUE(waitUntilFocused(QString::fromLatin1(row.appId)));
            received = [&] {
                return program->received();
            };
        }
        ++measured;
        EXPECT_EQ(arrivalOf(SyntheticKeystroke::controlV, name + QStringLiteral(" one"), received),
                  row.controlV);
        EXPECT_EQ(
            arrivalOf(SyntheticKeystroke::controlShiftV, name + QStringLiteral(" two"), received),
            row.controlShiftV);
        EXPECT_EQ(
            arrivalOf(SyntheticKeystroke::shiftInsert, name + QStringLiteral(" three"), received),
            row.shiftInsert);
    }
    EXPECT_GT(measured, 1);
}

} // namespace dantrel::test
