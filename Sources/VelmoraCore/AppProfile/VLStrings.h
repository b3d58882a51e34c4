#pragma once

#include <QString>

// Short interface texts shared by several windows, translated through the
// application's translation catalogue with the English text as the key.
namespace velmora::VLStrings {

QString ready();
QString recording();
QString paused();
QString processing();
QString done();
QString startRecording();
QString stopRecording();
QString cancel();
QString microphoneRequired();
QString networkUnavailable();

} // namespace velmora::VLStrings
