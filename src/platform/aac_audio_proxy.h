#pragma once

#include <filesystem>
#include <stop_token>

namespace tarnix {

// Writes the first audio track of a media file as the audio proxy: AAC,
// 16 kHz, one channel, 32 kbit/s, in an .m4a file. It is written under a
// ProxyLayout::partialURL and moved into place. False, with nothing
// written, when the media has no audio. A stop request ends the writing,
// with nothing written, with std::errc::operation_canceled.
bool writeAACAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                        std::stop_token stop);

} // namespace tarnix
