#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "core/studio/studio.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"

namespace tarnix::bench {

// The adapters the visual stage runs on, as the application makes them:
// the embedder (with whatever models lie in `models`), the media sources,
// frame analysis and the proxy encoder.
inline StudioAdapters visualAdapters(const std::filesystem::path& models) {
    StudioAdapters adapters;
    adapters.embedder = Platform::imageTextEmbedder(models, std::nullopt);
    adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
    adapters.frames = Platform::frameAnalyzer();
    adapters.encoder = Platform::frameEncoder();
    return adapters;
}

} // namespace tarnix::bench
