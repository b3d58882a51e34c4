#include "VelmoraCore/AppProfile/VLStrings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(VLStringsTests, WithoutTranslationsEveryEntryIsItsEnglishText) {
    const std::pair<QString (*)(), QString> entries[] = {
        {&VLStrings::ready, "Ready"},
        {&VLStrings::recording, "Recording"},
        {&VLStrings::paused, "Paused"},
        {&VLStrings::processing, "Processing"},
        {&VLStrings::done, "Done"},
        {&VLStrings::startRecording, "Start recording"},
        {&VLStrings::stopRecording, "Stop recording"},
        {&VLStrings::cancel, "Cancel"},
        {&VLStrings::microphoneRequired, "Microphone access required"},
        {&VLStrings::networkUnavailable, "No internet connection"},
    };
    for (const auto& [entry, english] : entries) {
        EXPECT_EQ(entry(), english);
        EXPECT_EQ(entry(), english) << "a second read gives the same text";
    }
}

} // namespace
} // namespace velmora
