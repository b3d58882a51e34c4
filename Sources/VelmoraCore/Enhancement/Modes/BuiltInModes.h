#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"

#include <QList>

// The eight modes every installation has, with fixed identifiers ending in 1
// to 8 in the order of allBuiltIn(). Each is built once, on first use
// (thread-safe), and is the same value on every call.
namespace velmora::BuiltInModes {

// Inserts the transcript as spoken, without a language model.
const TranscriptionMode& voice();
// Cleans up the transcript; the only mode that adapts to the application.
const TranscriptionMode& smart();
const TranscriptionMode& email();
// Displayed as "Chat".
const TranscriptionMode& casual();
const TranscriptionMode& notes();
// Routed to command mode by its identifier.
const TranscriptionMode& command();
// Routed to the agent by its identifier; never pastes.
const TranscriptionMode& agent();
// Translates into English.
const TranscriptionMode& translate();

// voice, smart, email, casual, notes, command, agent, translate.
const QList<TranscriptionMode>& allBuiltIn();

} // namespace velmora::BuiltInModes
