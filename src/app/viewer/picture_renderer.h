#pragma once

#include <QImage>
#include <QSize>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class QWidget;

namespace tarnix {

class PlayerView;

// Where the player's core draws its pictures: through OpenGL into a texture
// that the view draws, or in software into memory. One of the two is chosen
// when the player starts, OpenGL wherever a context can be made that shares
// with the windows' (see make), and stays for the player's life: the core
// loses its video when its drawing goes.
class PictureRenderer {
public:
    // OpenGL unless TARNIX_VIEWER_DRAWING is "software", software where
    // OpenGL cannot be had or is drawn on the processor (unless the variable
    // is "opengl"). The context is null when the core refused both.
    static std::unique_ptr<PictureRenderer> make(mpv_handle* core);

    virtual ~PictureRenderer() = default;
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    mpv_render_context* context() const { return context_; }
    virtual bool drawsWithOpenGL() const = 0;

    // Draws the present frame, letterboxed in black, as the picture on
    // screen; an empty size drops the picture.
    virtual void drawPicture(QSize size) = 0;
    // The picture on screen as last drawn, read into memory; null without
    // one.
    virtual QImage picture() = 0;
    // The present frame drawn into memory at the size, apart from the
    // picture on screen; null when the core has none.
    virtual QImage drawImage(QSize size) = 0;
    // The widget that shows the picture for the view, made once.
    virtual QWidget* makeSurface(PlayerView& view) = 0;

protected:
    PictureRenderer() = default;

    mpv_render_context* context_ = nullptr;
};

} // namespace tarnix
