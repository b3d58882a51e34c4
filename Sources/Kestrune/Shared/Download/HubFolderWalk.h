#pragma once

#include <set>
#include <string>

namespace kestrune {

// The folders one walk of a hub listing has entered and the files it has
// taken. A listing names its entries by their paths from the repository's
// root; a hub that names the folder being listed, a folder beside or above
// it, or a folder already entered as a subfolder would have the walk list it
// again and again, and a file named beside the folder listed or named twice
// would be fetched outside the folder asked for or twice. Paths compare by
// their components, so "a//b/./c" is "a/b/c".
class HubFolderWalk {
public:
    // A walk that starts at `start` ("" for the repository's root), which
    // counts as entered.
    explicit HubFolderWalk(const std::string& start);

    // Whether the walk goes into `folder`, named by the listing of `listed`:
    // only when it lies strictly below `listed` and was never entered. A
    // folder it goes into counts as entered from then on.
    bool enter(const std::string& listed, const std::string& folder);

    // Whether the walk keeps `file`, named by the listing of `listed`: only
    // when it lies strictly below `listed` and was never taken.
    bool take(const std::string& listed, const std::string& file);

private:
    std::set<std::string> entered_;
    std::set<std::string> taken_;
};

} // namespace kestrune
