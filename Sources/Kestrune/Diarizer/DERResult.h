#pragma once

#include <map>
#include <string>

namespace kestrune {

// The diarization error rate of a hypothesis against a reference, with its
// parts in seconds of scored time.
struct DERResult {
    // (confusion + false alarm + miss) / reference speech, a fraction; 0
    // without reference speech.
    double der = 0;
    double confusion = 0;
    double falseAlarm = 0;
    double miss = 0;
    // Counted once per active reference speaker per scored frame.
    double totalRefSpeech = 0;
    // Hypothesis label to the reference label it was matched to; unmatched
    // hypothesis speakers are absent.
    std::map<std::string, std::string> mapping;

    friend bool operator==(const DERResult&, const DERResult&) = default;
};

} // namespace kestrune
