#pragma once

#include <QList>
#include <QString>

namespace dantrel::test {

// A recognizer's transcript of one audio file.
struct RecognizedSpeech {
    struct Segment {
        double start = 0;
        double end = 0;
        QString text;
    };
    // The segments' texts joined and trimmed.
    QString text;
    // The language the recognizer heard or was given.
    QString language;
    QList<Segment> segments;
};

} // namespace dantrel::test
