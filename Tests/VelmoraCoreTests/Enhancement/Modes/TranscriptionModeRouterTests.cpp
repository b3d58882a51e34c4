/*
 * Checks that a mode's id alone selects the agent or the command route, and that other modes get
 * the standard route carrying their AI and paste switches.
 */
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranscriptionModeRouterTests, RoutesByIdentifierAlone) {
    // With both switches on, this would become standard(true, true) if they were looked at before
    // the id.
    TranscriptionMode agentWithAI = BuiltInModes::agent();
    agentWithAI.aiEnabled = true;
    agentWithAI.autoPaste = true;
    TranscriptionMode commandCopy = BuiltInModes::command();
    // The new id is what takes the copy off the command route; its name and prompt stay the same.
    commandCopy.id = QUuid::createUuid();
    commandCopy.isBuiltIn = false;
    TranscriptionMode quietCustom = BuiltInModes::voice();
    quietCustom.id = QUuid::createUuid();
    quietCustom.autoPaste = false;

    struct Case {
        const char* name;
        TranscriptionMode mode;
        TranscriptionModeRoute expected;
    };
    // In standard, the first argument is AI and the second is paste: Voice gives (false, true),
    // and without paste (false, false).
    const Case cases[] = {
        {"Agent", BuiltInModes::agent(), TranscriptionModeRoute::agent()},
        {"Agent whatever its switches say", agentWithAI, TranscriptionModeRoute::agent()},
        {"Command", BuiltInModes::command(), TranscriptionModeRoute::command()},
        {"Voice", BuiltInModes::voice(), TranscriptionModeRoute::standard(false, true)},
        {"Smart", BuiltInModes::smart(), TranscriptionModeRoute::standard(true, true)},
        {"a custom copy of Command", commandCopy, TranscriptionModeRoute::standard(true, true)},
        {"a custom mode without AI or paste", quietCustom,
         TranscriptionModeRoute::standard(false, false)},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TranscriptionModeRouter::route(testCase.mode), testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
