/*
 * Gives a precision's log name, with "fp16" for values outside the enumerators.
 */
#include "PocketTtsPrecision.h"

namespace kestrune {

std::string_view name(PocketTtsPrecision precision) {
    switch (precision) {
    case PocketTtsPrecision::fp16:
        return "fp16";
    case PocketTtsPrecision::int8:
        return "int8";
    }
    return "fp16";
}

} // namespace kestrune
