#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnix::testing {

// The whole screen as X draws it, popups included, saved as looks/<name>.png
// in the build folder for a person to open.
QImage saveScreen(const std::string& name);

// Colours of the area, sampled: a blank or black picture has one or two.
std::size_t colours(const QImage& image, const QRect& area);

// Stills of the ffmpeg command's test sources, six unlike pictures of
// 320x180, written into the folder.
std::vector<QImage> testStills(const std::filesystem::path& folder);

// Where the widget lies on the screen.
QRect onScreen(const QWidget& widget);

// Puts a top-level window where a person would see it: moved, sized, shown,
// raised and active, its first paint done.
void showWindow(QWidget& window, const QRect& where);

} // namespace tarnix::testing
