/*
 * Sets up a null sink and a remapped copy of its monitor through `pactl`, so sound played into the
 * sink comes out of the microphone. The names are fixed at construction, while the modules behind
 * them come and go with `plugIn()` and `unplug()`. `modules_` links the two: empty means
 * unplugged.
 */
#include "PulseTestDevices.h"

#include "CommandRunner.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace dantrel::test {
namespace {

// Returns the index `pactl` prints for the new module, which unloading needs. A failed load fails
// the test but lets it run on.
QString loadModule(const QStringList& arguments) {
    const CommandResult result =
        runCommand(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result.standardOutput.trimmed();
}

} // namespace

PulseTestDevices::PulseTestDevices() {
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
    sinkName_ = QStringLiteral("dantrel_sink_") + suffix;
    microphoneName_ = QStringLiteral("dantrel_mic_") + suffix;
    plugIn();
}

PulseTestDevices::~PulseTestDevices() {
    unplug();
}

void PulseTestDevices::plugIn() {
    // Holds two entries after a load, even a failed one, so a retry needs `unplug()` first.
    if (!modules_.empty()) {
        return;
    }
    modules_.push_back(
        loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sinkName_,
                    QStringLiteral("rate=16000"), QStringLiteral("channels=1")}));
    modules_.push_back(loadModule(
        {QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + microphoneName_,
         QStringLiteral("master=") + sinkName_ + QStringLiteral(".monitor"),
         QStringLiteral("source_properties=device.description=") +
             QStringLiteral("Dantrel_Test_Microphone")}));
}

void PulseTestDevices::unplug() {
    // Newest first: the microphone goes before the sink whose monitor it reads.
    for (auto module = modules_.rbegin(); module != modules_.rend(); ++module) {
        if (!module->isEmpty()) {
            runCommand(QStringLiteral("pactl"), {QStringLiteral("unload-module"), *module});
        }
    }
    modules_.clear();
}

void PulseTestDevices::play(const QString& soundFile) const {
    const CommandResult result =
        runCommand(QStringLiteral("paplay"), {QStringLiteral("--device=") + sinkName_, soundFile});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
}

} // namespace dantrel::test
