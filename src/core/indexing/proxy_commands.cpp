/*
 * Runs proxy work over all clips of a project, read from the store in one go: building what is
 * lacking through the indexer's writer, and deleting or measuring through the proxy layout.
 */
#include "core/indexing/proxy_commands.h"

#include "core/footage/clip_pictures.h"
#include "core/indexing/indexer.h"
#include "core/indexing/proxy_stage.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/clips.h"

namespace tarnix {

ProxiesBuilt buildProxies(Studio& studio, ProjectID project, const std::function<void(const Clip&)>& progress) {
    return runCommand(studio, "build_proxies", std::nullopt, [&] {
        ProxiesBuilt built;
        for (const Clip& clip : clipsIn(*studio.store, project)) {
            // Clips that have their proxies are neither counted nor announced, so a repeated build
            // takes up only what is still lacking.
            if (hasProxy(studio, clip)) continue;
            if (progress) progress(clip);
            ++built.clips;
            try {
                // No stop token is passed, and the default one can never ask for a stop, so a
                // write begun here runs until it finishes or fails.
                built.bytes += writeProxies(studio.indexer, clip);
            } catch (...) {
                // A clip that cannot be read now keeps no proxies; the rest are still written.
            }
        }
        return built;
    });
}

void removeProxies(Studio& studio, ProjectID project) {
    runCommand(studio, "remove_proxies", std::nullopt, [&] {
        for (const Clip& clip : clipsIn(*studio.store, project)) studio.proxy.removeProxies(clip.id);
    });
}

std::int64_t proxySize(Studio& studio, ProjectID project) {
    std::int64_t bytes = 0;
    for (const Clip& clip : clipsIn(*studio.store, project)) bytes += studio.proxy.proxySize(clip.id);
    return bytes;
}

} // namespace tarnix
