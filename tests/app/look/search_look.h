#pragma once

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/drawer/drawer_controller.h"
#include "app/main_window/search_window.h"
#include "look.h"
#include "support/work_area_probe.h"

namespace tarnix::testing {

// A clip of the pictures' footage and the colour of its sky.
struct Footage {
    const char* name;
    std::uint8_t red, green, blue;
};

// How a clip's frames are lit: the shade of the ground under the horizon,
// and a low sun in the sky or none.
struct Light {
    double ground = 0.35;
    bool sun = false;
};

// A frame of footage in the clip's own colours: a sky over a horizon.
inline Picture sceneOf(const Footage& footage, const Light& light) {
    const std::int64_t wide = 320;
    const std::int64_t high = 180;
    std::vector<std::uint8_t> bytes(std::size_t(wide * high * 4));
    for (std::int64_t y = 0; y < high; ++y)
        for (std::int64_t x = 0; x < wide; ++x) {
            const double sky = y < high * 0.6 ? 1.0 - 0.5 * double(y) / double(high) : light.ground;
            const double sun =
                light.sun ? std::max(0.0, 1.0 - std::hypot(double(x - wide * 0.7), double(y - high * 0.45)) / 40) : 0.0;
            std::uint8_t* pixel = &bytes[std::size_t((y * wide + x) * 4)];
            pixel[0] = std::uint8_t(std::min(255.0, footage.red * sky + 200 * sun));
            pixel[1] = std::uint8_t(std::min(255.0, footage.green * sky + 160 * sun));
            pixel[2] = std::uint8_t(std::min(255.0, footage.blue * sky + 60 * sun));
            pixel[3] = 255;
        }
    return Picture(wide, high, std::move(bytes));
}

// Clips of three shots from camera "A", in their order, whose proxy frames
// show each its own sky; the first shot of each.
inline std::vector<ShotID> addFootage(SearchWindow& window, const std::vector<Footage>& footage, Light light = {}) {
    std::vector<ShotID> shots;
    for (const Footage& clip : footage) shots.push_back(window.addClip(clip.name, 3, std::string("A")).front());
    window.service.thread.run([&] {
        for (const Clip& clip : tarnix::clipsIn(*window.service.store, window.project)) {
            const auto found = std::ranges::find_if(footage, [&](const Footage& f) { return clip.filename == f.name; });
            if (found == footage.end()) continue;
            std::vector<Picture> frames(8, sceneOf(*found, light));
            JpegSequenceEncoder().writeSequence(frames, window.service.proxy().sequenceFile(clip.id, 0), 0.9);
        }
    });
    return shots;
}

// The work area as the pictures take it: titled, at 20,20, 1440 by 860 and
// active.
inline void showForLooks(SearchWindow& window) {
    window.main.setWindowTitle("Tarnix");
    showWindow(window.main, QRect(20, 20, 1440, 860));
}

// Until the drawer's lanes and filmstrip are loaded and their pictures
// drawn.
inline void settleDrawer(MainViewController& main) {
    DrawerController& drawer = *testing::probe(main).drawer();
    processEventsUntil([&] { return drawer.running.reloads == 0 && drawer.running.background == 0; });
    // The lanes ask for their frames as they are drawn: settled once a
    // drawing asks for none.
    processEventsUntil([&] {
        main.window()->repaint();
        return testing::probe(main).thumbnails()->framesInflight.empty();
    });
}

} // namespace tarnix::testing
