/*
 * Chooses how the player's pictures are drawn and holds the software way of doing it. There the
 * core renders into a QImage, the renderer keeps the last one, and the surface paints it whenever
 * Qt asks, without calling the core. A failure anywhere ends in a null image, which the surface
 * shows as plain black.
 */
#include "app/viewer/picture_renderer.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QPainter>
#include <QWidget>
#include <QtGlobal>

#include "app/viewer/opengl_renderer.h"
#include "app/viewer/player_view.h"

namespace tarnix {

namespace {

class SoftwareRenderer;

class SoftwareSurface final : public QWidget {
public:
    SoftwareSurface(PlayerView& view, SoftwareRenderer& renderer) : view_(view), renderer_(renderer) {
        // Qt then does not clear the widget before painting, so paintEvent must cover every pixel
        // itself; its black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PlayerView& view_;
    SoftwareRenderer& renderer_;
};

class SoftwareRenderer final : public PictureRenderer {
public:
    explicit SoftwareRenderer(mpv_handle* core) {
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Without a context the renderer still stands: drawImage returns null images and the
        // destructor frees nothing.
        if (mpv_render_context_create(&context_, core, params) < 0) context_ = nullptr;
    }
    ~SoftwareRenderer() override {
        // mpv requires this before the core itself is destroyed, so the renderer must go first.
        if (context_ != nullptr) mpv_render_context_free(context_);
    }

    bool drawsWithOpenGL() const override { return false; }
    void drawPicture(QSize size) override { picture_ = drawImage(size); }
    QImage picture() override { return picture_; }
    const QImage& shown() const { return picture_; }

    QImage drawImage(QSize size) override {
        if (context_ == nullptr || size.isEmpty()) return {};
        QImage image(size, QImage::Format_RGB32);
        int dimensions[2] = {size.width(), size.height()};
        // Rows of four-byte pixels: a width of 1920 gives 7680 bytes. The parameters hold pointers
        // to these locals, which must live until the render call returns.
        std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
        // Format_RGB32 lies in memory as blue, green, red and a spare byte.
        char format[] = "bgr0";
        // Pictures come at their time already (the player's timing offset
        // is 0): the drawing does not wait on the GUI thread for the
        // player's own thread to count the picture shown, which a busy
        // machine keeps from running for tens of milliseconds.
        int waitForShow = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, image.bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &waitForShow},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // The image's memory starts out uninitialised, so after a failure it is dropped rather
        // than shown.
        if (mpv_render_context_render(context_, params) < 0) return {};
        return image;
    }

    // Made without a parent, so the caller takes it over. It refers to the view and this renderer
    // and must not paint after either is gone.
    QWidget* makeSurface(PlayerView& view) override { return new SoftwareSurface(view, *this); }

private:
    QImage picture_;
};

void SoftwareSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage& picture = renderer_.shown();
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(view_.pictureRect(picture.size()), view_.shownPicture());
    }
    view_.paintCorners(painter);
}

} // namespace

// Any setting but "software", or none, tries OpenGL first; a null from there falls through to
// software, so the result is never null.
std::unique_ptr<PictureRenderer> PictureRenderer::make(mpv_handle* core) {
    if (qEnvironmentVariable("TARNIX_VIEWER_DRAWING") != "software")
        if (auto drawing = makeOpenGLRenderer(core)) return drawing;
    return std::make_unique<SoftwareRenderer>(core);
}

} // namespace tarnix
