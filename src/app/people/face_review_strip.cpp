/*
 * Builds a panel that asks a yes/no question about a batch of faces and reports the answers
 * through onAnswer. showFaces fills a row of tiles and records in asked which control belongs to
 * which face; answers reads those controls back, and both buttons pass the result on with a flag
 * telling them apart. The callbacks are looked up when needed, so onThumbnail must be set before
 * showFaces for the tiles to get pictures.
 */
#include "app/people/face_review_strip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/people/face_thumbnail.h"
#include "app/people/page_parts.h"

namespace tarnix {

namespace {

constexpr int tileSide = 72;

} // namespace

// tiles is built on tilesView, so tilesView has to stay declared before it: members are
// initialised in declaration order.
FaceReviewStrip::FaceReviewStrip(const QString& name, QWidget* parent)
    : QWidget(parent), title(pageLabel("Is this " + name + "?", Theme::smallDigitsBoldFont(), Theme::secondary())),
      tilesView(new QWidget), tiles(new QHBoxLayout(tilesView)),
      nothing(pageLabel("No faces left to check.", Theme::smallDigitsFont(), Theme::tertiary())),
      next(new QPushButton("Next")), done(new QPushButton("Done")) {
    applySurface(*this, withAlpha(Theme::raised(), 0.3), Theme::hairline(), 6);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title->text());
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(12);
    tiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(nothing, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(next, 0, Qt::AlignVCenter);
    bottom->addWidget(done, 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);
    stack->addWidget(title, 0, Qt::AlignLeft);
    stack->addWidget(tilesView);
    stack->addLayout(bottom);

    connect(next, &QPushButton::clicked, this, [this] { nextPressed(); });
    connect(done, &QPushButton::clicked, this, [this] { donePressed(); });
}

void FaceReviewStrip::showFaces(const std::vector<Face>& faces) {
    while (QLayoutItem* item = tiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Deleting a tile deletes the control inside it, so the raw pointers in asked have to go
    // together with the tiles.
    asked.clear();
    for (const Face& face : faces) {
        auto* tile = new QWidget;
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* thumbnail = new FaceThumbnail(tileSide);
        // The picture may come after a later batch has deleted this tile; the QPointer is then
        // null and the image is dropped.
        if (onThumbnail)
            onThumbnail(face.id, [thumbnail = QPointer(thumbnail)](const std::optional<QImage>& image) {
                if (thumbnail) thumbnail->showImage(image);
            });
        auto* answer = new SegmentedControl({"Yes", "No"});
        answer->setAccessibleName("Is this face them");
        for (int segment = 0; segment < answer->segmentCount(); ++segment)
            answer->segment(segment).setFocusPolicy(Qt::StrongFocus);
        column->addWidget(thumbnail, 0, Qt::AlignHCenter);
        column->addWidget(answer, 0, Qt::AlignHCenter);
        tiles->addWidget(tile);
        // Shown now rather than on the next turn, so that it can take the keys.
        tile->show();
        asked.push_back({face.id, answer});
    }
    nothing->setVisible(faces.empty());
    next->setVisible(!faces.empty());
    // A strip filled while its window is hidden leaves the keyboard where it is.
    if (window() != nullptr && window()->isVisible()) {
        if (asked.empty())
            setFocus(Qt::OtherFocusReason);
        else
            asked.front().answer->segment(0).setFocus(Qt::OtherFocusReason);
    }
}

// Sorts by selected segment, 0 for Yes and 1 for No. With three faces answered Yes, nothing and
// No, yes holds the first, no holds the third, and the second is in neither.
std::pair<std::vector<FaceID>, std::vector<FaceID>> FaceReviewStrip::answers() const {
    std::vector<FaceID> yes;
    std::vector<FaceID> no;
    for (const Asked& face : asked) {
        if (face.answer->selectedSegment() == 0) yes.push_back(face.face);
        if (face.answer->selectedSegment() == 1) no.push_back(face.face);
    }
    return {std::move(yes), std::move(no)};
}

void FaceReviewStrip::nextPressed() {
    if (!onAnswer) return;
    // Collected before the call: the owner may hand over the next batch from inside onAnswer,
    // which empties asked.
    const auto [yes, no] = answers();
    onAnswer(yes, no, true);
}

void FaceReviewStrip::donePressed() {
    if (!onAnswer) return;
    const auto [yes, no] = answers();
    onAnswer(yes, no, false);
}

void FaceReviewStrip::keyPressEvent(QKeyEvent* event) {
    // Done's key: what the strip's own controls leave unused comes here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnix
