#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

namespace tarnix {

// The picture of a face: a rounded square of the given side on the raised
// fill, showing a person symbol until an image comes, then the image scaled
// to fit.
class FaceThumbnail final : public QWidget {
public:
    explicit FaceThumbnail(int side, QWidget* parent = nullptr);

    void showPlaceholder();
    // Only an image that is there replaces what is shown.
    void showImage(const std::optional<QImage>& image);
    // The image shown, none while the placeholder is.
    const std::optional<QImage>& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};

} // namespace tarnix
