/*
 * Runs the window program as a child process and turns its two output streams into state the tests
 * can wait on. Standard output brings one JSON report a line, parsed whenever the event loop
 * signals new data; standard error is read only when a method asks for it. Counts run from the
 * program's start and are not reset, so after waiting for one paste, the next wait must ask for
 * two.
 */
#include "WaylandTestTarget.h"

#include "HeadlessSway.h"
#include "Support/EventLoopWait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace dantrel::test {

QProcessEnvironment WaylandTestTarget::protocolTrace() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    return environment;
}

WaylandTestTarget::WaylandTestTarget(const HeadlessSway& sway, const QString& appId,
                                     bool actsAsTerminal, const QProcessEnvironment& additions)
    : WaylandTestTarget(sway.clientEnvironment(), appId, actsAsTerminal, additions) {}

WaylandTestTarget::WaylandTestTarget(const QProcessEnvironment& clientEnvironment,
                                     const QString& appId, bool actsAsTerminal,
                                     const QProcessEnvironment& additions) {
    QProcessEnvironment environment = clientEnvironment;
    // Later inserts win: additions override the client environment, and the two Qt variables below
    // override additions.
    environment.insert(additions);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    // Connected before the start, so that no report comes without a reader.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                     [this] { readReports(); });
    QStringList arguments{QStringLiteral("--app-id"), appId};
    if (actsAsTerminal) {
        arguments.append(QStringLiteral("--terminal"));
    }
    process_.start(QStringLiteral(DANTREL_WAYLAND_TEST_TARGET), arguments);
}

WaylandTestTarget::~WaylandTestTarget() {
    // The child ends here, while the buffers and lists that readReports() fills still exist;
    // process_ is declared first and so outlives them.
    process_.kill();
    process_.waitForFinished(5'000);
}

bool WaylandTestTarget::waitUntilFocused(std::chrono::milliseconds timeout) {
    // focused_ holds the latest report, so this waits for the present state and returns at once if
    // the window already has the focus.
    return runEventLoopUntil([this] { return focused_; }, timeout);
}

bool WaylandTestTarget::waitForPastes(qsizetype count, std::chrono::milliseconds timeout) {
    return runEventLoopUntil([this, count] { return pastes_.size() >= count; }, timeout);
}

bool WaylandTestTarget::waitForKeys(qsizetype count, std::chrono::milliseconds timeout) {
    return runEventLoopUntil([this, count] { return keys_.size() >= count; }, timeout);
}

QString WaylandTestTarget::errors() {
    readErrors();
    return QString::fromLocal8Bit(errors_);
}

qsizetype WaylandTestTarget::keyboardLeaves() {
    readErrors();
    return keyboardLeaves_;
}

bool WaylandTestTarget::waitForKeyboardLeaves(qsizetype count, std::chrono::milliseconds timeout) {
    return runEventLoopUntil([this, count] { return keyboardLeaves() >= count; }, timeout);
}

bool WaylandTestTarget::waitForTracedPresses(quint32 evdevCode, qsizetype count,
                                             std::chrono::milliseconds timeout) {
    return runEventLoopUntil(
        [this, evdevCode, count] {
            // No signal drives the reading of standard error, so each check fetches what has
            // arrived.
            readErrors();
            return tracedPresses_.value(evdevCode) >= count;
        },
        timeout);
}

// errors_ keeps the whole text for errors(), while traceRead_ marks how far it has been counted,
// so that no line counts twice. With "ab\ncd" the first pass takes "ab" and sets traceRead_ to 3;
// "cd" waits until its newline arrives.
void WaylandTestTarget::readErrors() {
    errors_ += process_.readAllStandardError();
    // Events the client received, as libwayland traces them:
    // "[1234.567] wl_keyboard@9.leave(10, wl_surface@3)" and
    // "[1234.567] wl_keyboard@9.key(13, 651362, 47, 1)".
    static const QRegularExpression leave(
        QStringLiteral(R"(^\[[ 0-9.]+\] wl_keyboard@\d+\.leave\()"));
    // The captured number is the evdev code, 47 in the example above. The final 1 is the pressed
    // state, so releases, which end in 0, do not match. Requests the client sends have an arrow
    // after the time and fail both patterns.
    static const QRegularExpression press(
        QStringLiteral(R"(^\[[ 0-9.]+\] wl_keyboard@\d+\.key\(\d+, \d+, (\d+), 1\))"));
    qsizetype end = 0;
    while ((end = errors_.indexOf('\n', traceRead_)) >= 0) {
        const QString line = QString::fromLocal8Bit(errors_.mid(traceRead_, end - traceRead_));
        traceRead_ = end + 1;
        if (leave.match(line).hasMatch()) {
            ++keyboardLeaves_;
        } else if (const QRegularExpressionMatch key = press.match(line); key.hasMatch()) {
            // A code not seen before starts at 0 here.
            ++tracedPresses_[key.captured(1).toUInt()];
        }
    }
}

// Output may arrive cut anywhere, so a partial last line stays in unfinishedLine_ until the rest
// comes. Finished lines are removed, which is why each search starts at the front.
void WaylandTestTarget::readReports() {
    unfinishedLine_ += process_.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = unfinishedLine_.indexOf('\n')) >= 0) {
        // A line that is not a JSON object gives an empty report, whose event matches no branch
        // below, and is passed over.
        const QJsonObject report = QJsonDocument::fromJson(unfinishedLine_.left(end)).object();
        unfinishedLine_.remove(0, end + 1);
        const QString event = report.value(QStringLiteral("event")).toString();
        if (event == QLatin1StringView("paste")) {
            pastes_.append(report.value(QStringLiteral("text")).toString());
        } else if (event == QLatin1StringView("key")) {
            keys_.append(report.value(QStringLiteral("chord")).toString());
        } else if (event == QLatin1StringView("focus")) {
            focused_ = report.value(QStringLiteral("focused")).toBool();
        }
    }
}

} // namespace dantrel::test
