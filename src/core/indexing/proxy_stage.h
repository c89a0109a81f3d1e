#pragma once

#include <cstdint>
#include <stop_token>

#include "core/indexing/indexer.h"

namespace tarnix {

// The proxy stage: a clip's offline copies, its pictures every half second
// in one frame-sequence file per span and its sound as "audio.m4a", written
// without a claim. The pump stands aside while visual or face work exists.

void startProxyPump(Indexer& indexer);
void pumpProxies(Indexer& indexer, std::stop_token stop);

// Every proxy of the clip; the bytes this call wrote (an audio proxy that
// was there already does not count). Throws when the clip's file cannot be
// opened or its frames fail to decode; spans written before stay. A stop
// request ends it at the next picture with std::errc::operation_canceled.
std::int64_t writeProxies(Indexer& indexer, const Clip& clip, std::stop_token stop = {});

} // namespace tarnix
