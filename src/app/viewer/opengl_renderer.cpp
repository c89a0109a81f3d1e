#include "app/viewer/opengl_renderer.h"

#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QPainter>

#include "app/viewer/player_view.h"
#include "app/viewer/video_geometry.h"

namespace tarnix {

namespace {

// The core draws in a context of its own that lives as long as the player:
// a view's context comes only once the view is on screen and is made anew
// when the view changes window, while the core needs its drawing before the
// first item loads and keeps it for good. Its texture is shared with the
// view, which draws it turned upright.
bool drawsOnTheProcessor(QOpenGLContext& context) {
    const auto* named = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(named == nullptr ? "" : named).toLower();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast");
}

class OpenGLRenderer final : public PictureRenderer {
public:
    // Makes the core's context current for as long as it lives, and gives
    // back the one that was.
    class Current {
    public:
        explicit Current(OpenGLRenderer& renderer)
            : context_(QOpenGLContext::currentContext()), surface_(context_ != nullptr ? context_->surface() : nullptr),
              made_(renderer.gl_.makeCurrent(&renderer.surface_)), renderer_(renderer) {}
        ~Current() {
            if (context_ != nullptr && surface_ != nullptr)
                context_->makeCurrent(surface_);
            else
                renderer_.gl_.doneCurrent();
        }
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;
        explicit operator bool() const { return made_; }

    private:
        QOpenGLContext* context_;
        QSurface* surface_;
        bool made_;
        OpenGLRenderer& renderer_;
    };

    bool start(mpv_handle* core) {
        QOpenGLContext* windows = QOpenGLContext::globalShareContext();
        if (windows == nullptr) return false;
        gl_.setShareContext(windows);
        gl_.setFormat(windows->format());
        if (!gl_.create()) return false;
        surface_.setFormat(gl_.format());
        surface_.create();
        if (!surface_.isValid()) return false;
        const Current current(*this);
        if (!current) return false;
        // A rasteriser that draws on the processor (Mesa's, on a display
        // without a graphics card) costs the GUI thread several times what
        // drawing in software does, unless OpenGL is asked for by name.
        if (drawsOnTheProcessor(gl_) && qEnvironmentVariable("TARNIX_VIEWER_DRAWING") != "opengl") return false;
        mpv_opengl_init_params init{[](void* context, const char* name) -> void* {
                                        return reinterpret_cast<void*>(
                                            static_cast<QOpenGLContext*>(context)->getProcAddress(name));
                                    },
                                    &gl_};
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&context_, core, params) < 0) context_ = nullptr;
        return context_ != nullptr;
    }

    ~OpenGLRenderer() override {
        if (!gl_.isValid() || !surface_.isValid()) return;
        const Current current(*this);
        picture_.reset();
        if (context_ != nullptr) mpv_render_context_free(context_);
    }

    bool drawsWithOpenGL() const override { return true; }

    void drawPicture(QSize size) override {
        const Current current(*this);
        drawn_ = false;
        if (size.isEmpty()) return;
        if (picture_ == nullptr || picture_->size() != size)
            picture_ = std::make_unique<QOpenGLFramebufferObject>(size);
        drawn_ = draw(*picture_);
        // The view draws the texture from its own context.
        gl_.functions()->glFlush();
    }

    QImage picture() override {
        if (!drawn_) return {};
        const Current current(*this);
        return picture_->toImage(false).convertToFormat(QImage::Format_RGB32);
    }

    QImage drawImage(QSize size) override {
        if (size.isEmpty()) return {};
        const Current current(*this);
        QOpenGLFramebufferObject target(size);
        if (!draw(target)) return {};
        return target.toImage(false).convertToFormat(QImage::Format_RGB32);
    }

    QWidget* makeSurface(PlayerView& view) override;

    // The picture on screen; null without one.
    const QOpenGLFramebufferObject* shown() const { return drawn_ ? picture_.get() : nullptr; }

private:
    bool draw(QOpenGLFramebufferObject& target) {
        if (context_ == nullptr) return false;
        mpv_opengl_fbo fbo{static_cast<int>(target.handle()), target.width(), target.height(), 0};
        // Unflipped, the top row lies first as in a QImage: read back as it
        // lies, and blitted top row first.
        int flip = 0;
        // No wait for the player's own thread to count the picture shown,
        // as in the software drawing.
        int waitForShow = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &waitForShow},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        return mpv_render_context_render(context_, params) >= 0;
    }

    QOpenGLContext gl_;
    QOffscreenSurface surface_;
    std::unique_ptr<QOpenGLFramebufferObject> picture_;
    bool drawn_ = false;
};

class OpenGLSurface final : public QOpenGLWidget {
public:
    OpenGLSurface(PlayerView& view, const OpenGLRenderer& renderer) : view_(view), renderer_(renderer) {}
    ~OpenGLSurface() override {
        disconnect(lost_);
        makeCurrent();
        blitter_.destroy();
        doneCurrent();
    }
    OpenGLSurface(const OpenGLSurface&) = delete;
    OpenGLSurface& operator=(const OpenGLSurface&) = delete;

protected:
    void initializeGL() override {
        blitter_.create();
        // The context is made anew when the view changes window.
        lost_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            blitter_.destroy();
            doneCurrent();
        });
    }

    void paintGL() override {
        QOpenGLFunctions& gl = *context()->functions();
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        if (const QOpenGLFramebufferObject* picture = renderer_.shown(); picture != nullptr && blitter_.isCreated()) {
            const qreal ratio = devicePixelRatioF();
            const QRect target = view_.pictureRect(picture->size());
            QMatrix4x4 place = QOpenGLTextureBlitter::targetTransform(
                QRectF(target.topLeft() * ratio, QSizeF(target.size()) * ratio), QRect(QPoint(), size() * ratio));
            // Clockwise on screen is the other way round where y points up.
            place.rotate(-90.0f * static_cast<float>(quarterTurns(view_.videoTransform())), 0, 0, 1);
            blitter_.bind();
            blitter_.blit(picture->texture(), place, QOpenGLTextureBlitter::OriginTopLeft);
            blitter_.release();
        }
        QPainter painter(this);
        view_.paintCorners(painter);
    }

private:
    PlayerView& view_;
    const OpenGLRenderer& renderer_;
    QOpenGLTextureBlitter blitter_;
    QMetaObject::Connection lost_;
};

QWidget* OpenGLRenderer::makeSurface(PlayerView& view) { return new OpenGLSurface(view, *this); }

} // namespace

std::unique_ptr<PictureRenderer> makeOpenGLRenderer(mpv_handle* core) {
    auto renderer = std::make_unique<OpenGLRenderer>();
    if (!renderer->start(core)) return nullptr;
    return renderer;
}

} // namespace tarnix
