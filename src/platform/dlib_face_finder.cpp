/*
 * Searches a picture for faces with dlib and reports each one in the picture's own pixels, with a
 * quality and, when asked, its landmarks. Both public searches run through detect(), which works
 * on a grey copy that it may enlarge first, and so divides each reported coordinate by the
 * resulting scale. The landmark model is loaded once and shared by the threads, while each thread
 * searches with its own copy of the detector.
 */
#include "platform/dlib_face_finder.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <dlib/serialize.h>

#include "media/embed/embedder_error.h"

namespace tarnix {

namespace {

constexpr const char* landmarkModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
// The side of the detector's window: smaller faces need an upsampled picture.
constexpr double detectorWindow = 80;

const dlib::shape_predictor& landmarks() {
    static std::once_flag once;
    static std::unique_ptr<dlib::shape_predictor> predictor;
    std::call_once(once, [] {
        // A missing file still completes the call, so the model is not looked for again: later
        // calls throw too until the process restarts.
        if (!std::filesystem::exists(landmarkModel)) return;
        auto model = std::make_unique<dlib::shape_predictor>();
        dlib::deserialize(landmarkModel) >> *model;
        // Set only after the whole model was read. A read that throws leaves the pointer null and
        // the flag unset, so the next call tries again.
        predictor = std::move(model);
    });
    if (!predictor) throw EmbedderError::modelNotFound(std::filesystem::path(landmarkModel).filename().string());
    return *predictor;
}

// The detector keeps scratch space, so each thread has its own. dlib
// unpacks it from compressed text, about a second of work, so that is done
// once and each thread copies the result: lanes and stages run on threads
// of their own per clip.
dlib::frontal_face_detector& detector() {
    static const dlib::frontal_face_detector unpacked = dlib::get_frontal_face_detector();
    thread_local dlib::frontal_face_detector instance = unpacked;
    return instance;
}

// Integer grey levels: the weights add up to 1000 and the 500 rounds to nearest, so pure red gives
// (76245 + 500) / 1000 = 76. Alpha is ignored.
dlib::array2d<unsigned char> grayImage(const Picture& picture) {
    dlib::array2d<unsigned char> image(static_cast<long>(picture.height()), static_cast<long>(picture.width()));
    const std::vector<std::uint8_t>& rgba = picture.rgba();
    std::size_t i = 0;
    for (long r = 0; r < image.nr(); ++r)
        for (long c = 0; c < image.nc(); ++c, i += 4)
            image[r][c] =
                static_cast<unsigned char>((299 * rgba[i] + 587 * rgba[i + 1] + 114 * rgba[i + 2] + 500) / 1000);
    return image;
}

std::vector<FoundFace> detect(const Picture& picture, double minimumHeight, double minimumQuality, bool withLandmarks) {
    if (picture.width() < 1 || picture.height() < 1) return {};
    dlib::array2d<unsigned char> image = grayImage(picture);
    double scale = 1;
    // With a minimum of 0.1, a picture 720 pixels high asks for faces of 72 and is enlarged; one
    // of 1080 asks for 108 and is not.
    if (minimumHeight > 0 && minimumHeight * static_cast<double>(picture.height()) < detectorWindow) {
        dlib::pyramid_up(image);
        scale = static_cast<double>(image.nr()) / static_cast<double>(picture.height());
    }
    std::vector<dlib::rect_detection> detections;
    detector()(image, detections);
    std::vector<FoundFace> found;
    for (const dlib::rect_detection& detection : detections) {
        const dlib::rectangle& box = detection.rect;
        FoundFace face;
        face.left = static_cast<double>(box.left()) / scale;
        face.top = static_cast<double>(box.top()) / scale;
        face.width = static_cast<double>(box.width()) / scale;
        face.height = static_cast<double>(box.height()) / scale;
        // A logistic curve: confidence 0 becomes 0.5 and 1 about 0.73.
        face.quality = 1 / (1 + std::exp(-detection.detection_confidence));
        // Both sides are in the picture's own pixels here. Testing before the landmarks saves
        // fitting them to faces that are dropped.
        if (face.height < minimumHeight * static_cast<double>(picture.height()) || face.quality < minimumQuality)
            continue;
        if (withLandmarks) {
            // The model looks at the possibly enlarged image, so it gets the box undivided; its
            // points are scaled back afterwards.
            const dlib::full_object_detection shape = landmarks()(image, box);
            for (unsigned long k = 0; k < shape.num_parts(); ++k)
                face.landmarks.push_back(
                    {static_cast<double>(shape.part(k).x()) / scale, static_cast<double>(shape.part(k).y()) / scale});
        }
        found.push_back(std::move(face));
    }
    return found;
}

} // namespace

// Needs first < end and at least end landmarks in the face; one from boxes() has none.
Point landmarkMean(const FoundFace& face, std::size_t first, std::size_t end) {
    Point sum;
    for (std::size_t k = first; k < end; ++k) {
        sum.x += face.landmarks[k].x;
        sum.y += face.landmarks[k].y;
    }
    const auto count = static_cast<double>(end - first);
    return {sum.x / count, sum.y / count};
}

std::vector<FoundFace> DlibFaceFinder::faces(const Picture& picture, double minimumHeight, double minimumQuality) {
    // Asked for before detecting, so that a missing model throws even when the picture shows no
    // face.
    landmarks();
    return detect(picture, minimumHeight, minimumQuality, true);
}

// Zero minimums switch off both the filter and the enlarging, and the landmark model is not
// needed.
std::vector<FoundFace> DlibFaceFinder::boxes(const Picture& picture) { return detect(picture, 0, 0, false); }

void DlibFaceFinder::warmUp() { landmarks(); }

} // namespace tarnix
