#pragma once

#include <QMetaType>
#include <QString>

namespace velmora {

// What the on-device Parakeet model is doing, as the settings show it. Two
// states are equal when they have the same case and payload (the progress
// compared exactly).
class ParakeetModelState {
public:
    enum class Case {
        notDownloaded, // the model files are not in the model folder
        downloading,   // a download run fetches or compiles; payload: fraction 0...1
        preparing,     // the files are there; the recognizer is being loaded
        ready,         // the files are there (loaded now or on first use)
        failed,        // the last download run failed; payload: its message
    };

    // notDownloaded.
    ParakeetModelState() = default;

    static ParakeetModelState notDownloaded();
    static ParakeetModelState downloading(double fractionCompleted);
    static ParakeetModelState preparing();
    static ParakeetModelState ready();
    static ParakeetModelState failed(QString message);

    Case stateCase() const noexcept { return case_; }
    bool isDownloading() const noexcept { return case_ == Case::downloading; }
    // downloading only; 0 for the other cases.
    double fractionCompleted() const noexcept { return fractionCompleted_; }
    // failed only; empty for the other cases.
    const QString& message() const noexcept { return message_; }

    // "downloading(0.3)", "failed(No network)", "ready", ... for logs and
    // test output.
    QString description() const;

    bool operator==(const ParakeetModelState&) const = default;

private:
    ParakeetModelState(Case stateCase, double fractionCompleted, QString message);

    Case case_ = Case::notDownloaded;
    double fractionCompleted_ = 0;
    QString message_;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::ParakeetModelState)
