#pragma once

#include <cstddef>
#include <vector>

#include "domain/footage/picture.h"
#include "domain/people/similarity_transform.h"

namespace tarnix {

// A face dlib found, in pixels of the picture, origin top left.
struct FoundFace {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double quality = 0; // the detector's confidence mapped into 0...1
    std::vector<Point> landmarks; // the 68 points of the iBUG scheme, or none when not asked
};

// The mean of landmarks first ... end - 1 (36-41 are the eye on the
// picture's left, 42-47 the other).
Point landmarkMean(const FoundFace& face, std::size_t first, std::size_t end);

// dlib's HOG frontal-face detector and its 68-point landmark model (from
// libdlib-data). The landmark model is read once per process, on first use.
// Any thread may call.
namespace DlibFaceFinder {

// Faces at least minimumHeight of the picture's height high (upsampling the
// picture once when such faces are smaller than the detector's window) and
// of at least minimumQuality, with their landmarks, in the detector's order.
// Throws EmbedderError::modelNotFound when the landmark model is missing.
std::vector<FoundFace> faces(const Picture& picture, double minimumHeight, double minimumQuality);
// Face boxes alone, found at the picture's own size.
std::vector<FoundFace> boxes(const Picture& picture);
// Reads the landmark model now.
void warmUp();

} // namespace DlibFaceFinder

} // namespace tarnix
