#pragma once

#include <exception>
#include <filesystem>

#include "domain/clip.h"

namespace tarnix {

// The file the indexer reads for a clip. Clips open by their stored path
// here; where the footage side's clip access (bookmarks) and decode gate
// exist, this is the one place the indexer's stages go through them.
std::filesystem::path openClipFile(const Clip& clip);

// Whether a stage's failure only means the clip's file is out of reach now
// (gone, unplugged, unreadable); such a clip is left for later instead of
// marked failed. Never throws: whatever goes wrong while looking counts as
// out of reach.
bool clipIsUnreachable(const Clip& clip, std::exception_ptr error);

} // namespace tarnix
