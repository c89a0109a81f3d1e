#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnix::CameraMotion {

// Callers sample luma pictures this wide; the height follows the frame.
inline constexpr std::int64_t width = 128;

// The motion of a later picture relative to an earlier one.
struct Step {
    double dx = 0; // shift of the centre as a share of the width; content moved right
    double dy = 0; // as a share of the height; content moved down
    double zoom = 0; // log of the scale; content grew
    double residual = 0; // median misfit of the matched points, pixels
    double turn = 0; // radians

    bool operator==(const Step&) const = default;
};

// The motion of one shot, as rates per second.
struct Summary {
    double pan = 0;
    double tilt = 0;
    double zoom = 0;
    double shake = 0;
    std::int64_t steps = 0;
    double panAgree = 0;
    double tiltAgree = 0;
    double zoomAgree = 0;
    double turn = 0;
    double turnAgree = 0;

    // Rebuilt from a shot's stored values ("pan", "move_steps" ...); nothing
    // unless pan, tilt, zoom and shake are all stored.
    static std::optional<Summary> fromValues(const std::map<std::string, double>& values);

    bool operator==(const Summary&) const = default;
};

// The thresholds of the motion words.
struct Cuts {
    double move = 0.01;
    double tilt = 0.02;
    double zoom = 0.03;
    double agree = 0.7;
    double pullAgree = 0.8;
    std::int64_t steps = 10;
    std::int64_t zoomSteps = 6;
    double shake = 0.02;
    double still = 0.012;

    bool operator==(const Cuts&) const = default;
};

// Block matching at 24 anchors and a robust similarity fit. Pictures are
// row-major 8-bit luma, width x height bytes. Nothing when they cannot be
// compared or too few points match.
std::optional<Step> measure(const std::vector<std::uint8_t>& earlier, const std::vector<std::uint8_t>& later,
                            std::int64_t width, std::int64_t height);

// Nothing for fewer than two steps or an interval that is not positive.
std::optional<Summary> summary(const std::vector<Step>& steps, double interval);

// "pan" or "tilt", "push", "pull", then "handheld" or "locked".
std::vector<std::string> classify(const Summary& summary, const Cuts& cuts = {});

// The words of a stored shot; an aerial framing keeps only "locked".
// Nothing when the values hold no summary.
std::optional<std::vector<std::string>> labels(const std::map<std::string, double>& values,
                                               const std::optional<std::string>& framing);

} // namespace tarnix::CameraMotion

template <>
struct std::hash<tarnix::CameraMotion::Summary> {
    std::size_t operator()(const tarnix::CameraMotion::Summary& summary) const noexcept;
};
