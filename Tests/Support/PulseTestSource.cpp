/*
 * Builds capture sources out of PulseAudio modules, and for some of them a helper process that
 * plays or records. Each factory picks a unique name, loads its modules through `loadModule()`,
 * which notes their indexes in `modules_`, and hands over an object that owns it all. The
 * destructor undoes this in reverse: first the helper process, then the modules from the newest to
 * the oldest. Failures on the way are recorded as test failures without stopping the factory, so a
 * caller gets an object even then.
 */
#include "PulseTestSource.h"

#include "CommandRunner.h"
#include "LoadScaledTime.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace dantrel::test {
namespace {

// The first 12 of the 32 hex digits of a random UUID, with no dashes or braces, so it fits into a
// module argument unquoted.
QString uniqueSuffix() {
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

} // namespace

void PulseTestSource::loadModule(const QStringList& arguments) {
    const CommandResult result =
        runCommand(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    // Stored even when the load failed and printed no index; the destructor skips such empty
    // entries.
    modules_.push_back(result.standardOutput.trimmed());
}

std::unique_ptr<PulseTestSource> PulseTestSource::sine(int frequency) {
    // The constructor is private, which `std::make_unique` cannot reach, hence the plain `new`.
    std::unique_ptr<PulseTestSource> source(new PulseTestSource);
    source->name_ = QStringLiteral("dantrel_sine_") + uniqueSuffix();
    // The last 12 characters of the name are its suffix, so name and description end alike.
    // Underscores stand in for spaces, which would split the property list.
    source->description_ = QStringLiteral("Dantrel_Sine_") + source->name_.right(12);
    source->loadModule(
        {QStringLiteral("module-sine-source"), QStringLiteral("source_name=") + source->name_,
         QStringLiteral("rate=48000"), QStringLiteral("frequency=%1").arg(frequency),
         QStringLiteral("source_properties=device.description=") + source->description_});
    return source;
}

std::unique_ptr<PulseTestSource> PulseTestSource::steadySine(int frequency) {
    std::unique_ptr<PulseTestSource> source(new PulseTestSource);
    const QString suffix = uniqueSuffix();
    source->sinkName_ = QStringLiteral("dantrel_steady_sink_") + suffix;
    source->name_ = QStringLiteral("dantrel_steady_") + suffix;
    source->description_ = QStringLiteral("Dantrel_Steady_") + suffix;
    // The sink has to exist first: the tone plays into it by name, and the remapped source takes
    // its monitor as master.
    source->loadModule({QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=") + source->sinkName_,
                        QStringLiteral("rate=48000"), QStringLiteral("channels=1")});
    source->loadModule({QStringLiteral("module-sine"), QStringLiteral("sink=") + source->sinkName_,
                        QStringLiteral("frequency=%1").arg(frequency)});
    source->loadModule(
        {QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + source->name_,
         QStringLiteral("master=") + source->sinkName_ + QStringLiteral(".monitor"),
         QStringLiteral("channels=1"),
         QStringLiteral("source_properties=device.description=") + source->description_});
    // An idle monitor only starts flowing a while after a stream asks for
    // it; one that is always recorded never idles. Ready once the first
    // samples reach that recording, which are dropped like the rest.
    source->player_ = std::make_unique<QProcess>();
    // The reference stays good when the returned `unique_ptr` is moved, because the process itself
    // stays where it is on the heap. The connection ends with the process, which is both its
    // sender and its context.
    QProcess& keeper = *source->player_;
    // An empty standard input keeps the recorder from sharing the test program's.
    keeper.setStandardInputFile(QProcess::nullDevice());
    QObject::connect(&keeper, &QProcess::readyReadStandardOutput, &keeper,
                     [&keeper] { keeper.readAllStandardOutput(); });
    keeper.start(QStringLiteral("parec"), {QStringLiteral("--device=") + source->name_,
                                           QStringLiteral("--latency-msec=20")});
    EXPECT_TRUE(keeper.waitForStarted());
    EXPECT_TRUE(keeper.waitForReadyRead(loadScaledMilliseconds(10'000)))
        << "the steady source never flowed";
    return source;
}

std::unique_ptr<PulseTestSource> PulseTestSource::silent() {
    // A muted tone: silence that, unlike a null sink's monitor, flows at once.
    std::unique_ptr<PulseTestSource> source = sine();
    // Muting happens at the source itself, so a client that records it gets zeros without doing
    // anything of its own. The source is found by the unique name `sine()` gave it.
    const CommandResult muted =
        runCommand(QStringLiteral("pactl"),
                   {QStringLiteral("set-source-mute"), source->name_, QStringLiteral("1")});
    EXPECT_EQ(muted.exitCode, 0) << muted.standardError.toStdString();
    return source;
}

std::unique_ptr<PulseTestSource> PulseTestSource::stereoWithSilentLeft() {
    std::unique_ptr<PulseTestSource> source(new PulseTestSource);
    const QString suffix = uniqueSuffix();
    source->sinkName_ = QStringLiteral("dantrel_stereo_sink_") + suffix;
    source->name_ = QStringLiteral("dantrel_stereo_") + suffix;
    source->description_ = QStringLiteral("Dantrel_Stereo_") + suffix;
    source->loadModule({QStringLiteral("module-null-sink"),
                        QStringLiteral("sink_name=") + source->sinkName_,
                        QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
    source->loadModule(
        {QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + source->name_,
         QStringLiteral("master=") + source->sinkName_ + QStringLiteral(".monitor"),
         QStringLiteral("channels=2"),
         QStringLiteral("source_properties=device.description=") + source->description_});

    // Lies in the object's own temporary folder, which goes away only after the destructor has
    // ended the player reading from it.
    const QString tone = source->folder_.filePath(QStringLiteral("right-only.wav"));
    // sox makes 30 seconds of a 440 Hz sine at half amplitude, then `remix 0 1` lays out the
    // output channels: the left takes input 0, which is silence, and the right takes input channel
    // 1, the tone.
    const CommandResult made = runCommand(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
         QStringLiteral("2"), tone, QStringLiteral("synth"), QStringLiteral("30"),
         QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
         QStringLiteral("0.5"), QStringLiteral("remix"), QStringLiteral("0"), QStringLiteral("1")});
    EXPECT_EQ(made.exitCode, 0) << made.standardError.toStdString();
    source->player_ = std::make_unique<QProcess>();
    source->player_->setStandardInputFile(QProcess::nullDevice());
    // Left running in the background while the test records. Once the 30 seconds are over the
    // player exits and the right channel falls silent too, so a test has to take its recording
    // before then.
    source->player_->start(QStringLiteral("paplay"),
                           {QStringLiteral("--device=") + source->sinkName_, tone});
    EXPECT_TRUE(source->player_->waitForStarted());
    return source;
}

PulseTestSource::~PulseTestSource() {
    // `player_` is null for the sine and silent sources, and the stereo player may have ended by
    // itself. One still running is killed before its sink or source is unloaded under it.
    if (player_ && player_->state() != QProcess::NotRunning) {
        player_->kill();
        player_->waitForFinished();
    }
    // The remapped source was loaded after the sink it listens to, so it is unloaded first.
    for (auto module = modules_.rbegin(); module != modules_.rend(); ++module) {
        if (!module->isEmpty()) {
            runCommand(QStringLiteral("pactl"), {QStringLiteral("unload-module"), *module});
        }
    }
}

// Asks the server anew on each call, since an index belongs to one loading of a module and is not
// known from the name.
std::uint32_t PulseTestSource::index() const {
    const CommandResult result =
        runCommand(QStringLiteral("pactl"),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    for (const QString& line : result.standardOutput.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A short listing has tab-separated fields, index first and name second: a line starting
        // with `7`, a tab and this name gives 7. The size check skips the empty piece after the
        // last newline. The name must match in full, so the monitor of the object's own sink is
        // not taken for it.
        if (fields.size() > 1 && fields[1] == name_) {
            return fields[0].toUInt();
        }
    }
    // Also reached when `pactl` itself fails, as its output then holds no matching line. Since 0
    // can be a real index, the recorded failure is what tells the two apart.
    ADD_FAILURE() << "the server does not list " << name_.toStdString();
    return 0;
}

} // namespace dantrel::test
