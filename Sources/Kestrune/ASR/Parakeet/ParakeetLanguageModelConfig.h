#pragma once

#include "Kestrune/Repo.h"

#include <concepts>
#include <optional>
#include <string_view>

namespace kestrune {

// The description of one Parakeet TDT language pack: a type (never
// instantiated) with these static, read-only members.
//   blankId          blank token id of the pack's decoder
//   repo             hub repository; its folder name is the pack's folder
//   displayName      the pack's name in log lines and messages
//   logCategory      category of the pack's logger
//   preprocessorFile, encoderFile (the 8-bit one when there are two),
//   decoderFile      model folder names
//   vocabularyFile   the JSON vocabulary's file name
//   jointFile        the joint model, when the pack has a separate one
//   hasFp32Encoder   whether a full-precision encoder is offered too
//   fp32EncoderFile  that encoder's folder name
template <typename Config>
concept ParakeetLanguageModelConfig = requires {
    { Config::blankId } -> std::convertible_to<int>;
    { Config::repo } -> std::convertible_to<Repo>;
    { Config::displayName } -> std::convertible_to<std::string_view>;
    { Config::logCategory } -> std::convertible_to<std::string_view>;
    { Config::preprocessorFile } -> std::convertible_to<std::string_view>;
    { Config::encoderFile } -> std::convertible_to<std::string_view>;
    { Config::decoderFile } -> std::convertible_to<std::string_view>;
    { Config::vocabularyFile } -> std::convertible_to<std::string_view>;
    { Config::jointFile } -> std::convertible_to<std::optional<std::string_view>>;
    { Config::hasFp32Encoder } -> std::convertible_to<bool>;
    { Config::fp32EncoderFile } -> std::convertible_to<std::optional<std::string_view>>;
};

} // namespace kestrune
