#pragma once

#include <cstdint>
#include <functional>

#include "domain/base/id.h"
#include "domain/footage/clip.h"

namespace tarnix {

class Studio;

// What building a project's proxies did.
struct ProxiesBuilt {
    std::int64_t clips = 0; // handed to the writer, whether or not it succeeded
    std::int64_t bytes = 0; // what the writer reported

    bool operator==(const ProxiesBuilt&) const = default;
};

// The command "build_proxies": writes the offline copies of the project's
// clips that lack them, one clip after another, calling `progress` with each
// clip before it is written. A failed write counts the clip and no bytes.
// Only the store's error from reading the clips reaches the caller.
ProxiesBuilt buildProxies(Studio& studio, ProjectID project, const std::function<void(const Clip&)>& progress = {});

// The command "remove_proxies": deletes the proxy folders of the project's
// clips; their analysis audio stays.
void removeProxies(Studio& studio, ProjectID project);

// The bytes the proxy folders of the project's clips take. Not a command.
std::int64_t proxySize(Studio& studio, ProjectID project);

} // namespace tarnix
