/*
 * Turns faces found in a picture into unit-length embeddings of square crops, levelled by the eyes
 * when 68 landmarks are present and otherwise upright around the box's centre. Crops are worked
 * out in pixels, while the boxes handed on are fractions of the picture's size.
 */
#include "platform/dlib_face_analyzer.h"

#include <cmath>

#include "domain/numeric/unit_vector.h"
#include "platform/dlib_face_finder.h"
#include "platform/face_crop.h"

namespace tarnix {

std::vector<DetectedFace> DlibFaceAnalyzer::faces(const Picture& picture) const {
    const auto width = static_cast<double>(picture.width()), height = static_cast<double>(picture.height());
    std::vector<DetectedFace> detected;
    for (const FoundFace& face : DlibFaceFinder::faces(picture, minimumHeight_, minimumQuality_)) {
        if (!(face.width > 1 && face.height > 1)) continue;
        const double side = std::max(face.width, face.height) * cropScale_;
        Point centre{face.left + face.width / 2, face.top + face.height / 2};
        double angle = 0;
        if (face.landmarks.size() == 68) {
            Point left = landmarkMean(face, 36, 42), right = landmarkMean(face, 42, 48);
            // Ordering the eyes by x keeps the angle within a quarter turn either way, so the crop
            // is never turned upside down.
            if (left.x > right.x) std::swap(left, right);
            angle = std::atan2(right.y - left.y, right.x - left.x);
            centre = {(left.x + right.x) / 2, (left.y + right.y) / 2 + 0.12 * side};
        }
        const auto crop = static_cast<double>(cropSide_);
        const double scale = side / crop;
        const double a = scale * std::cos(angle), b = scale * std::sin(angle);
        // The offsets make the crop's middle land on centre: with side 200, crop 100 and angle 0,
        // a is 2 and b is 0, so crop point (50, 50) maps to centre.
        const SimilarityTransform cropToSource{a, b, centre.x - a * crop / 2 + b * crop / 2,
                                               centre.y - b * crop / 2 - a * crop / 2};
        std::vector<float> embedding = cropDescriptor(warpedCrop(picture, cropSide_, cropToSource));
        if (!normalizeToUnitLength(embedding)) continue;
        detected.push_back({face.left / width, face.top / height, face.width / width, face.height / height,
                            face.quality, std::move(embedding)});
    }
    return detected;
}

void DlibFaceAnalyzer::warmUp() const { DlibFaceFinder::warmUp(); }

} // namespace tarnix
