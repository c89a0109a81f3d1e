#pragma once

#include <QTransform>
#include <filesystem>

namespace tarnix {

// How a clip's pictures are to be shown: turned by the stream's display
// matrix, and how long each one lasts.
struct VideoGeometry {
    // Turns the stored picture upright; identity for an upright one.
    QTransform videoTransform;
    // Seconds; 1/30 when the stream gives no rate.
    double frameDuration = 1.0 / 30;

    bool operator==(const VideoGeometry&) const = default;
};

// Reads the file's first video stream. Never fails: a file that cannot be
// opened, or has no video, gives the identity and 1/30 s. Slow input:
// called off the GUI thread.
VideoGeometry videoGeometry(const std::filesystem::path& file);

// The clockwise quarter turns of an upright transform, 0 to 3.
int quarterTurns(const QTransform& transform);

} // namespace tarnix
