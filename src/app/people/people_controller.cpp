#include "app/people/people_controller.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "app/kit/system_symbols.h"
#include "app/kit/when_edited.h"
#include "app/people/face_review_strip.h"
#include "app/people/face_thumbnail.h"
#include "app/people/page_parts.h"
#include "app/people/switch_button.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// The page as a row's callback holds it: false once the page is going.
class PageReach {
public:
    explicit PageReach(std::weak_ptr<PeopleController* const> page) : page_(std::move(page)) {}
    explicit operator bool() const { return !page_.expired(); }
    PeopleController* operator->() const { return *page_.lock(); }

private:
    std::weak_ptr<PeopleController* const> page_;
};

// The kinds of the list's rows: rows of one kind are of one height.
enum RowKind { titleKind, personKind, clusterKind, voiceKind };

constexpr int rowThumbSide = 44;
const char* const namingHint = "Type a name that already exists to join that person.";

std::string plural(std::int64_t count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// The typed text without the blanks and tabs around it.
QString trimmedTyped(const QLineEdit& field) {
    return qt(std::string(trimmedSpacesAndTabs(field.text().toStdString())));
}

QHBoxLayout* rowLayout(QWidget& row) {
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    return layout;
}

QLabel* countLabel(int minimumWidth) {
    QLabel* count = pageLabel({}, Theme::smallDigitsFont(), Theme::tertiary());
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setMinimumWidth(minimumWidth);
    return count;
}

// The voice's picture: a waveform on a rounded square of the raised fill.
QPixmap voiceGlyph() {
    const qreal scale = 2;
    QPixmap glyph(QSize(rowThumbSide, rowThumbSide) * scale);
    glyph.setDevicePixelRatio(scale);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::raised().resolve());
    painter.drawRoundedRect(QRectF(0, 0, rowThumbSide, rowThumbSide), 6, 6);
    const int side = 18;
    const int at = (rowThumbSide - side) / 2;
    painter.drawPixmap(QRect(at, at, side, side),
                       systemSymbol("waveform", side, Theme::tertiary().resolve(), SymbolWeight::light));
    return glyph;
}

} // namespace

std::string personCountText(const Person& person) {
    const std::int64_t faces = person.confirmed + person.inferred;
    const std::int64_t heard = person.voicesConfirmed + person.voicesInferred;
    std::string text;
    if (faces >= 1 || heard == 0)
        text = plural(faces, "face") + std::string(partSeparator) + std::to_string(person.confirmed) + " confirmed, " +
               std::to_string(person.inferred) + " matched";
    if (heard >= 1)
        text += (faces >= 1 ? std::string(partSeparator) : std::string()) + "heard " + plural(heard, "time");
    return text;
}

std::string voiceCountText(const UnnamedVoice& voice) {
    return formatDuration(voice.seconds) + std::string(partSeparator) + plural(voice.clips, "clip");
}

PersonRow::PersonRow(const Person& person, std::optional<FaceID> representative)
    : name(nameField(qt(person.name), {})), count(countLabel(220)), thumb(new FaceThumbnail(rowThumbSide)),
      show(inlineButton("Show", Theme::accent(), "Search for this person")),
      review(inlineButton("Review", Theme::accent(), "Check the faces Tarnix is least sure are them")),
      remove(inlineButton({}, Theme::tertiary(), "Forget this name")), person(person), representative(representative) {
    QHBoxLayout* layout = rowLayout(*this);
    count->setText(qt(personCountText(person)));
    remove->setIcon(QIcon(systemSymbol("trash", 11, Theme::tertiary().resolve())));
    remove->setAccessibleName("Forget this name");
    for (QWidget* view : std::initializer_list<QWidget*>{thumb, name, count, review, show, remove})
        layout->addWidget(view, view == name ? 1 : 0, Qt::AlignVCenter);
    // Once in the row: shown without a parent it would be a window.
    review->setVisible(person.confirmed + person.inferred != 0);
    whenEdited(*name, [this] { commitName(); });
    connect(show, &QPushButton::clicked, this, [this] {
        if (onShow) onShow();
    });
    connect(review, &QPushButton::clicked, this, [this] {
        if (onReview) onReview();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
}

void PersonRow::commitName() {
    const QString typed = trimmedTyped(*name);
    if (!typed.isEmpty() && !canonicallyEqual(typed.toStdString(), person.name)) {
        if (onRename) onRename(typed);
        return;
    }
    name->setText(qt(person.name));
}

void PersonRow::requestThumbnail() {
    if (!onThumbnail || !representative) return;
    onThumbnail(*representative, [thumb = QPointer(thumb)](const std::optional<QImage>& image) {
        if (thumb) thumb->showImage(image);
    });
}

ClusterRow::ClusterRow(const FaceCluster& cluster)
    : field(nameField({}, "Who is this?")), count(countLabel(90)), thumb(new FaceThumbnail(rowThumbSide)),
      dismiss(inlineButton("Not a person", Theme::tertiary(), "Hide this group and never match it to anyone")),
      representative(cluster.representative) {
    QHBoxLayout* layout = rowLayout(*this);
    count->setText(qt(plural(std::int64_t(cluster.faces.size()), "face")));
    for (QWidget* view : std::initializer_list<QWidget*>{thumb, field, count, dismiss})
        layout->addWidget(view, view == field ? 1 : 0, Qt::AlignVCenter);
    whenEdited(*field, [this] { commitTypedName(); });
    connect(dismiss, &QPushButton::clicked, this, [this] {
        if (onDismiss) onDismiss();
    });
}

void ClusterRow::commitTypedName() {
    const QString typed = trimmedTyped(*field);
    if (typed.isEmpty()) return;
    field->clear();
    if (onName) onName(typed);
}

void ClusterRow::requestThumbnail() {
    if (!onThumbnail) return;
    onThumbnail(representative, [thumb = QPointer(thumb)](const std::optional<QImage>& image) {
        if (thumb) thumb->showImage(image);
    });
}

VoiceRow::VoiceRow(const UnnamedVoice& voice)
    : field(nameField({}, "Who is " + qt(voice.voice.display()) + "?")), count(countLabel(90)), glyph(new QLabel),
      show(inlineButton("Show", Theme::accent(), "Search for where this voice is heard")) {
    QHBoxLayout* layout = rowLayout(*this);
    count->setText(qt(voiceCountText(voice)));
    glyph->setFixedSize(rowThumbSide, rowThumbSide);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setPixmap(voiceGlyph());
    glyph->setAccessibleName(qt(voice.voice.display()));
    for (QWidget* view : std::initializer_list<QWidget*>{glyph, field, count, show})
        layout->addWidget(view, view == field ? 1 : 0, Qt::AlignVCenter);
    whenEdited(*field, [this] { commitTypedName(); });
    connect(show, &QPushButton::clicked, this, [this] {
        if (onShow) onShow();
    });
}

void VoiceRow::commitTypedName() {
    const QString typed = trimmedTyped(*field);
    if (typed.isEmpty()) return;
    field->clear();
    if (onName) onName(typed);
}

PeopleController::PeopleController(QWidget* parent)
    : QWidget(parent), facesSwitch(new SwitchButton),
      status(pageLabel({}, Theme::smallDigitsFont(), Theme::secondary())), scroll(new QScrollArea),
      rows(new RowList(*scroll)), empty(pageLabel({}, Theme::bodyFont(), Theme::tertiary())),
      hint(pageLabel(namingHint, Theme::smallDigitsFont(), Theme::tertiary())) {
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facesSwitch->setAccessibleName("Find faces in this footage");
    connect(facesSwitch, &QAbstractButton::clicked, this, [this] { toggledFaces(); });

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(facesSwitch, 0, Qt::AlignVCenter);
    headerRow->addWidget(pageLabel("Find faces in this footage", Theme::bodyFont(), Theme::text()), 0,
                         Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(status, 1, Qt::AlignVCenter);

    QWidget* hintRow = makeRow({hint, nullptr}, 12);

    QVBoxLayout* page = makePageStack(
        *this, {pageLabel("People", Theme::largeTitleFont(), Theme::text()), header, scroll, hintRow}, 560);
    // The list takes the height the page has.
    page->setStretchFactor(scroll, 1);
    page->setStretch(page->count() - 1, 0);

    // Over the middle of the list rather than in it.
    empty->setParent(scroll);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->hide();
    scroll->installEventFilter(this);
}

PeopleController::~PeopleController() = default;

bool PeopleController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeEmpty();
    return QWidget::eventFilter(watched, event);
}

void PeopleController::placeEmpty() {
    const int width = std::max(0, scroll->width() - 40);
    // At most three lines.
    const int height = std::min(empty->heightForWidth(width), 3 * empty->fontMetrics().lineSpacing());
    empty->setGeometry((scroll->width() - width) / 2, (scroll->height() - height) / 2, width, height);
    empty->raise();
}

std::vector<QWidget*> PeopleController::arrangedViews() const { return rows->madeViews(); }

QWidget* PeopleController::sectionHeader(const QString& text) {
    QLabel* title = pageLabel(text.toUpper(), Theme::smallDigitsBoldFont(), Theme::tertiary());
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return title;
}

void PeopleController::rebuild(bool facesOn) {
    FaceReviewStrip* kept = review ? review->strip.data() : nullptr;
    // The review keeps the keys across a rebuild.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (kept == nullptr || focused == nullptr || !kept->isAncestorOf(focused)) focused = nullptr;
    const auto fillRows = qScopeGuard([this, focused] {
        rows->fill();
        if (focused && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
    });
    rows->clear(kept);
    showEmptyText(facesOn);
    if (!facesOn) return;
    appendPeople(kept);
    if (scanning) return;
    appendClusters();
    appendVoices();
}

void PeopleController::showEmptyText(bool facesOn) {
    hint->setText(namingHint);
    if (!facesOn) {
        hint->hide();
        empty->setText("Faces are off. Turning them on scans your footage once so you can name people and search by "
                       "name.");
        empty->show();
        placeEmpty();
        return;
    }
    const bool listsShown = !scanning && (!clusters.empty() || !voices.empty());
    hint->setVisible(listsShown);
    empty->setText(scanning ? "Scanning. Groups of the same person appear when it finishes, because until then every "
                              "one of them is still changing shape."
                            : "Nothing to name yet. Faces are found as clips are scanned; a group appears here once "
                              "the same person turns up a few times.");
    empty->setVisible(people.empty() && !listsShown);
    placeEmpty();
}

void PeopleController::appendTitle(const char* text) {
    rows->append(titleKind, false, [this, text] { return sectionHeader(text); });
}

FaceImageRequest PeopleController::imageRequest() const {
    return [self = PageReach(reach_)](FaceID face, FaceImageDone done) {
        if (self) self->thumbnail(face, std::move(done));
    };
}

void PeopleController::appendPeople(FaceReviewStrip* kept) {
    if (people.empty()) return;
    appendTitle("Named");
    const PageReach self(reach_);
    const FaceImageRequest imageOf = imageRequest();
    for (const Person& person : people) {
        const auto shown = representatives.find(person.id);
        const std::optional<FaceID> representative =
            shown == representatives.end() ? std::nullopt : std::optional<FaceID>(shown->second);
        rows->append(personKind, true, [self, person, representative, imageOf] {
            auto* row = new PersonRow(person, representative);
            row->onRename = [self, id = person.id](const QString& name) {
                if (self && self->actions.onRename) self->actions.onRename(id, name);
            };
            row->onShow = [self, person] {
                if (self && self->actions.onShow) self->actions.onShow(person);
            };
            row->onReview = [self, person] {
                if (self && self->actions.onReview) self->actions.onReview(person);
            };
            row->onDelete = [self, id = person.id] {
                if (self && self->actions.onDeletePerson) self->actions.onDeletePerson(id);
            };
            row->onThumbnail = imageOf;
            row->requestThumbnail();
            return row;
        });
        if (kept != nullptr && review->person == person.id) rows->appendView(kept, true);
    }
}

void PeopleController::appendClusters() {
    if (clusters.empty()) return;
    appendTitle("Not named yet");
    const PageReach self(reach_);
    const FaceImageRequest imageOf = imageRequest();
    for (const FaceCluster& cluster : clusters)
        rows->append(clusterKind, true, [self, cluster, imageOf] {
            auto* row = new ClusterRow(cluster);
            row->onName = [self, faces = cluster.faces](const QString& name) {
                if (self && self->actions.onName) self->actions.onName(faces, name);
            };
            row->onDismiss = [self, faces = cluster.faces] {
                if (self && self->actions.onDismissCluster) self->actions.onDismissCluster(faces);
            };
            row->onThumbnail = imageOf;
            row->requestThumbnail();
            return row;
        });
}

void PeopleController::appendVoices() {
    if (voices.empty()) return;
    appendTitle("Voices not named yet");
    const PageReach self(reach_);
    for (const UnnamedVoice& voice : voices)
        rows->append(voiceKind, true, [self, voice] {
            auto* row = new VoiceRow(voice);
            row->onName = [self, turns = voice.turns](const QString& name) {
                if (self && self->actions.onNameVoice) self->actions.onNameVoice(turns, name);
            };
            row->onShow = [self, voice] {
                if (self && self->actions.onShowVoice) self->actions.onShowVoice(voice);
            };
            return row;
        });
}

void PeopleController::showReview(const Person& person, const std::vector<FaceReviewItem>& items) {
    std::vector<Face> faces;
    faces.reserve(items.size());
    for (const FaceReviewItem& item : items) faces.push_back(item.face);
    if (review && review->person == person.id && review->strip) {
        review->strip->showFaces(faces);
        return;
    }
    if (review && review->strip) review->strip->deleteLater();
    auto* strip = new FaceReviewStrip(qt(person.name), rows);
    strip->hide();
    const PageReach self(reach_);
    strip->onThumbnail = [self](FaceID face, FaceImageDone done) {
        if (self) self->thumbnail(face, std::move(done));
    };
    strip->onAnswer = [self, id = person.id](const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more) {
        if (self && self->actions.onReviewAnswer) self->actions.onReviewAnswer(id, yes, no, more);
    };
    review = Review{person.id, strip};
    rebuild(true);
    strip->showFaces(faces);
}

void PeopleController::thumbnail(FaceID face, FaceImageDone done) {
    if (const auto cached = thumbnails.find(face); cached != thumbnails.end()) {
        done(cached->second);
        return;
    }
    if (!actions.onThumbnail) return;
    actions.onThumbnail(face,
                        [self = QPointer(this), face, done = std::move(done)](const std::optional<QImage>& image) {
                            if (image && !image->isNull() && self) self->thumbnails[face] = *image;
                            done(image);
                        });
}

void PeopleController::toggledFaces() {
    if (actions.onSetEnabled) actions.onSetEnabled(facesSwitch->isChecked());
}

} // namespace tarnix
