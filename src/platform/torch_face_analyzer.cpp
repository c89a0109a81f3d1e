/*
 * Finds the faces in a picture and gives each a box and a unit-length embedding. The model's
 * declared input shape is checked before any face is sought, so an unfit model fails the whole
 * call, while a single face that cannot be aligned or embedded is left out of the result. Each
 * remaining face is warped onto the template and goes through the model on its own.
 */
#include "platform/torch_face_analyzer.h"

#include "domain/numeric/unit_vector.h"
#include "domain/people/face_alignment.h"
#include "media/embed/embedder_error.h"
#include "platform/dlib_face_finder.h"
#include "platform/face_crop.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

// The five points the template takes, from the 68 of the iBUG scheme: the
// eye centres by x, the nose tip, the mouth corners by x.
std::vector<Point> fivePoints(const FoundFace& face) {
    const std::vector<Point>& landmarks = face.landmarks;
    // Sorting by x keeps the order the same however the landmarks are numbered: eye centres at x
    // 80 and 50 come out as 50, then 80.
    Point firstEye = landmarkMean(face, 36, 42), secondEye = landmarkMean(face, 42, 48);
    if (secondEye.x < firstEye.x) std::swap(firstEye, secondEye);
    Point leftMouth = landmarks[48], rightMouth = landmarks[54];
    if (rightMouth.x < leftMouth.x) std::swap(leftMouth, rightMouth);
    return {firstEye, secondEye, landmarks[30], leftMouth, rightMouth};
}

} // namespace

std::unique_ptr<TorchFaceAnalyzer> TorchFaceAnalyzer::load(const fs::path& modelsFolder, ModelHome* home,
                                                           double minimumHeight, double minimumQuality) {
    const fs::path model = modelsFolder / ("FaceEmbedding" + std::string(modelFolderExtension));
    // With an error code, exists answers false instead of throwing, so a folder that cannot be
    // looked into counts as having no model.
    std::error_code error;
    if (!fs::exists(model, error)) return nullptr;
    return std::make_unique<TorchFaceAnalyzer>(model, home, minimumHeight, minimumQuality);
}

std::vector<DetectedFace> TorchFaceAnalyzer::faces(const Picture& picture) const {
    const std::optional<std::vector<std::int64_t>> shape = model_.inputShape("image");
    // The shape must be channels first: [1, 3, 112, 112] passes, [1, 112, 112, 3] throws because
    // its second entry is not 3. The first entry is not checked.
    if (!model_.hasInput("image") || !shape || shape->size() != 4 || (*shape)[1] != 3 || (*shape)[2] < 1 ||
        (*shape)[3] < 1)
        throw EmbedderError::badOutput("face model has no 'image' input");
    const std::int64_t inputHeight = (*shape)[2], inputWidth = (*shape)[3];
    const auto width = static_cast<double>(picture.width()), height = static_cast<double>(picture.height());
    std::vector<Point> templatePoints(FaceAlignment::templatePoints.begin(), FaceAlignment::templatePoints.end());
    std::vector<DetectedFace> detected;
    for (const FoundFace& face : DlibFaceFinder::faces(picture, minimumHeight_, minimumQuality_)) {
        // fivePoints reads landmarks up to index 54 without checking, so only full sets of 68 may
        // reach it.
        if (face.landmarks.size() != 68) continue;
        const std::optional<SimilarityTransform> alignment =
            FaceAlignment::similarity(fivePoints(face), templatePoints);
        // The alignment leads from the picture to the template; the warp needs the way back, from
        // a crop pixel to its place in the picture. Without an inverse the face is skipped.
        const std::optional<SimilarityTransform> cropToSource = alignment ? inverted(*alignment) : std::nullopt;
        if (!cropToSource) continue;
        Picture crop = warpedCrop(picture, FaceAlignment::side, *cropToSource);
        // The template fixes the crop's side, the model its input size; they need not agree, and
        // the tensor below is declared with the model's.
        if (crop.width() != inputWidth || crop.height() != inputHeight) crop = crop.resized(inputWidth, inputHeight);
        std::vector<float> planes;
        appendRGBPlanes(crop, planes);
        const ModelOutputs outputs = model_.predict({{"image", {1, 3, inputHeight, inputWidth}, std::move(planes)}});
        const auto found = outputs.find("embedding");
        if (found == outputs.end() || found->second.values.empty()) continue;
        std::vector<float> embedding = found->second.values;
        // A vector without a usable length has no direction to compare, so its face is dropped.
        if (!normalizeToUnitLength(embedding)) continue;
        // The box is stored as fractions of the picture: a left edge at 200 in a picture 800 wide
        // becomes 0.25.
        detected.push_back({face.left / width, face.top / height, face.width / width, face.height / height,
                            face.quality, std::move(embedding)});
    }
    return detected;
}

void TorchFaceAnalyzer::warmUp() const {
    model_.load();
    DlibFaceFinder::warmUp();
}

} // namespace tarnix
