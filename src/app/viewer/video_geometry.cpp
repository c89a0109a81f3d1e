#include "app/viewer/video_geometry.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <cstdint>
#include <exception>

#include "platform/ffmpeg_input.h"

namespace tarnix {

namespace {

// Clockwise quarter turns that set the stream's pictures upright, read as
// the decoder of stills and thumbnails reads them.
int streamQuarterTurns(const AVStream& stream) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr) return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

double rateOf(AVRational rate) { return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0; }

} // namespace

VideoGeometry videoGeometry(const std::filesystem::path& file) {
    VideoGeometry geometry;
    try {
        FFmpegInput input(file);
        const int index = input.firstStream(AVMEDIA_TYPE_VIDEO);
        if (index < 0) return geometry;
        const AVStream& stream = *input.context()->streams[index];
        geometry.videoTransform = QTransform().rotate(90.0 * streamQuarterTurns(stream));
        double rate = rateOf(stream.avg_frame_rate);
        if (rate <= 0) rate = rateOf(stream.r_frame_rate);
        if (rate > 0 && std::isfinite(rate)) geometry.frameDuration = 1.0 / rate;
    } catch (const std::exception&) {
        // A file that cannot be read plays, if at all, at the defaults.
    }
    return geometry;
}

int quarterTurns(const QTransform& transform) {
    const double degrees = std::atan2(transform.m12(), transform.m11()) * 180.0 / M_PI;
    const long turns = std::lround(degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

} // namespace tarnix
