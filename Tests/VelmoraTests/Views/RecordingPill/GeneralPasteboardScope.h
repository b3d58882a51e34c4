#pragma once

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

#include <memory>

namespace velmora::test {

// `pasteboard` as the general pasteboard for one test; the earlier one back
// afterwards.
class GeneralPasteboardScope {
public:
    explicit GeneralPasteboardScope(std::shared_ptr<Pasteboard> pasteboard) {
        Pasteboard::setGeneral(std::move(pasteboard));
    }
    ~GeneralPasteboardScope() { Pasteboard::setGeneral(previous_); }
    GeneralPasteboardScope(const GeneralPasteboardScope&) = delete;
    GeneralPasteboardScope& operator=(const GeneralPasteboardScope&) = delete;

private:
    std::shared_ptr<Pasteboard> previous_ = Pasteboard::general();
};

} // namespace velmora::test
