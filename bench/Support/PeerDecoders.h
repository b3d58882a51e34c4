#pragma once

// The other programs of the field a real-speech benchmark decodes the same
// file with: whisper-cli, timed by its own report, and the Python peers
// (faster-whisper, transformers' Parakeet), timed by a script of
// Tests/RealSpeech that loads the model once and reports its decodes as JSON.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace dantrel::bench {

// One decode by whisper-cli: its own time without the process's start and
// the model's load, and the text it printed; an error instead when it failed.
struct WhisperCliDecode {
    double milliseconds = -1;
    QString text;
    QString error;
};

// What a timing script reported: the model's load, each timed decode (after
// one untimed warm-up) and the text of the decodes; an error instead when
// the script failed. `report` is the whole JSON object, for the fields a
// script adds.
struct PeerTimingReport {
    double loadSeconds = 0;
    std::vector<double> decodeSeconds;
    QString text;
    QJsonObject report;
    QString error;
};

class PeerDecoders {
public:
    PeerDecoders() = delete;

    // whisper-cli on the test cache's whisper.cpp file of `model` ("base.en"),
    // greedy with timestamps (-bs 1 -sns, as the program decodes: without
    // them the decoder takes other paths).
    static WhisperCliDecode decodeWithWhisperCli(const QString& model, const QString& wavPath,
                                                 int threads, const QString& language);

    // Tests/RealSpeech/peer_timing.py: faster-whisper on the test cache's
    // folder of `model`, greedy, at the CTranslate2 compute type given.
    static PeerTimingReport timeFasterWhisper(const QString& model, const QString& wavPath,
                                              int threads, const QString& computeType,
                                              int repetitions, const QString& language);

    // A timing script run with `python`; the script's arguments follow its
    // name.
    static PeerTimingReport runTimingScript(const QString& python, const QString& script,
                                            const QStringList& arguments, int repetitions);
};

} // namespace dantrel::bench
