#pragma once

#include <filesystem>

namespace tarnix {

// Writes the first audio track of a media file as the audio proxy: AAC,
// 16 kHz, one channel, 32 kbit/s, in an .m4a file. It is written under a
// ProxyLayout::partialURL and moved into place. False, with nothing
// written, when the media has no audio.
bool writeAACAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination);

} // namespace tarnix
