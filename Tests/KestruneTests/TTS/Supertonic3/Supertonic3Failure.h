#pragma once

#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::test {

// The message of the Supertonic-3 error that `action` throws, checked to be
// of `errorCase`; a test failure when nothing is thrown.
template <typename Action>
std::string supertonic3FailureOf(Action action, Supertonic3Error::Case errorCase) {
    try {
        action();
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.errorCase(), errorCase) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

} // namespace kestrune::test
