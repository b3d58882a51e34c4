#pragma once

namespace kestrune {

// Marks the package by its name; it holds nothing and does nothing.
struct Kestrune {};

} // namespace kestrune
