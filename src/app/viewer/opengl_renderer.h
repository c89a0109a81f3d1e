#pragma once

#include <memory>

#include "app/viewer/picture_renderer.h"

namespace tarnix {

// Drawing through OpenGL: null where no context can be made that shares
// with the windows' (the application asks for shared contexts before it
// starts), or where the core refuses it.
std::unique_ptr<PictureRenderer> makeOpenGLRenderer(mpv_handle* core);

} // namespace tarnix
