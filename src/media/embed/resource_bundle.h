#pragma once

#include <filesystem>

namespace tarnix {

// The folder of the resources that ship with Tarnix, among them the
// tokenizer files "bpe_merges.txt" and "siglip_vocab.txt": $TARNIX_RESOURCES
// when set, else <prefix>/share/tarnix, read at each call; a folder that
// does not exist shows up as missing files when they are loaded.
std::filesystem::path resourceBundle();

} // namespace tarnix
