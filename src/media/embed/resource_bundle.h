#pragma once

#include <filesystem>

namespace tarnix {

// The folder of the resources that ship with Tarnix (the keymap presets in
// "Keymaps", the models, the tokenizer files "bpe_merges.txt" and
// "siglip_vocab.txt"), found however the program was started:
// $TARNIX_RESOURCES when set; else share/tarnix beside the installed
// program, wherever its prefix was moved; else, for a program run from the
// build folder it was built in, the source tree's resources; else the
// configured <prefix>/share/tarnix. Read at each call; a folder that does
// not exist shows up as missing files when they are loaded.
std::filesystem::path resourceBundle();

} // namespace tarnix
