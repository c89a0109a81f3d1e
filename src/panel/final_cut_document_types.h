#pragma once

#include <string>
#include <vector>

namespace tarnix {

// The editor's document types on a clipboard or a drag, in this order; both
// carry the same FCPXML bytes.
inline const std::vector<std::string>& finalCutDocumentTypes() {
    static const std::vector<std::string> types{"com.apple.finalcutpro.xml.v1-11", "com.apple.finalcutpro.xml"};
    return types;
}

} // namespace tarnix
