#pragma once

namespace tarnix {

// Asks the X server to send a held key's repeats as presses alone, without
// the release it sends before each by default. Qt flags such a release as a
// repeat only when the press after it has already arrived, which a busy
// machine splits, so that a held key would seem to go up and down again.
// True when the server agreed; false off X11 or on a server without the
// keyboard extension, where repeats stay as they were.
bool sendKeyRepeatsAsPresses();

} // namespace tarnix
