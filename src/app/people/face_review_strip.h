#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "domain/base/id.h"
#include "domain/people/face.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tarnix {

class SegmentedControl;

// Asks, face by face, whether the faces shown belong to one person: "Is
// this <name>?" over a row of face pictures, each with a Yes/No choice, and
// the buttons Next and Done. It runs no command: the owner hands it each
// batch and hears the answers. Return anywhere in the strip presses Done.
class FaceReviewStrip final : public QWidget {
public:
    using ImageDone = std::function<void(const std::optional<QImage>&)>;

    explicit FaceReviewStrip(const QString& name, QWidget* parent = nullptr);

    // The faces answered "Yes" and "No", in tile order (unanswered faces
    // in neither), and true for Next, false for Done.
    std::function<void(const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more)> onAnswer;
    // Asks the owner for the picture of a face; it answers on the GUI
    // thread, maybe much later.
    std::function<void(FaceID, ImageDone)> onThumbnail;

    QLabel* const title;
    QWidget* const tilesView;
    QHBoxLayout* const tiles;
    QLabel* const nothing;
    QPushButton* const next;
    QPushButton* const done;
    struct Asked {
        FaceID face;
        SegmentedControl* answer;
    };
    std::vector<Asked> asked;

    // Replaces the tiles with one per face, in order, each unanswered; with
    // none, says there is nothing left and offers Done alone. The keyboard
    // goes to the first face's choice (with none, to the strip, where
    // Return is Done).
    void showFaces(const std::vector<Face>& faces);
    std::pair<std::vector<FaceID>, std::vector<FaceID>> answers() const;

    void nextPressed();
    void donePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tarnix
