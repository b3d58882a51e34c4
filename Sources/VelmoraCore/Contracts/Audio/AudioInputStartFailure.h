#pragma once

namespace velmora {

// Whether an input engine's start failure with this sound-server error code
// means the source itself could not be opened: it is gone, busy, in a bad
// state or its device failed. The sound server's layer defines it.
bool isUnopenableSourceError(int soundServerErrorCode);

} // namespace velmora
