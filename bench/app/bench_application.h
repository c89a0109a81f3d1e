#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace tarnix::bench {

// The program's one application object, made on first use: offscreen
// unless the run names another platform (figures of drawing want Xvfb's),
// and with user defaults of the run's own. It is never destroyed: windows
// and studios that benchmarks keep in statics go at exit after it, which
// Qt does not allow.
inline QApplication& application() {
    static const testing::TempDir config;
    static int argc = 1;
    static char name[] = "tarnix_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// A moving test picture of that many seconds, 1920 by 1080 at 25 frames a
// second with a keyframe every 50 frames, made by ffmpeg into the folder.
inline std::filesystem::path fullHdClip(const std::filesystem::path& folder, int seconds) {
    const std::filesystem::path made = folder / ("full-hd-" + std::to_string(seconds) + ".mp4");
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" +
        std::to_string(seconds) +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50 -sc_threshold 0 '" + made.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    return made;
}

} // namespace tarnix::bench
