#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The stored form of the user's custom replacements ("customReplacements"):
// a JSON object mapping each heard word or phrase to the text that replaces
// it, both strings.
namespace velmora::CustomReplacementsCodec {

using Replacements = QMap<QString, QString>;

// The replacements held in data; none when data is not a JSON object of
// strings, with the reason in error. The reason never quotes the
// replacements themselves.
std::optional<Replacements> decode(const QByteArray& data, QString& error);

QByteArray encode(const Replacements& replacements);

} // namespace velmora::CustomReplacementsCodec
