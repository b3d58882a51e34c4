#include "PortalResponse.h"

namespace velmora {

PortalResponse::Status PortalResponse::statusFromCode(std::uint32_t code) {
    switch (code) {
    case 0:
        return Status::success;
    case 1:
        return Status::cancelled;
    default:
        return Status::endedOtherwise;
    }
}

} // namespace velmora
