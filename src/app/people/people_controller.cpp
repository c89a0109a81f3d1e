/*
 * Runs a page that lists named people, unnamed face groups and unnamed voices, and lets the user
 * name, review or remove them. rebuild empties the list and appends the sections again from
 * people, clusters and voices; RowList makes the rows on demand, and wire connects a person, group
 * or voice row to the owner's actions. A row whose name is being edited, and the open review
 * strip, are carried across a rebuild instead of being made anew. Row callbacks reach the page
 * through PageReach, which tells them when it is gone. Pictures come through thumbnail, which
 * keeps them by face.
 */
#include "app/people/people_controller.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <span>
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
    // lock() gives null once the page is gone, so a callback tests the bool before it uses the
    // arrow.
    PeopleController* operator->() const { return *page_.lock(); }

private:
    std::weak_ptr<PeopleController* const> page_;
};

// The kinds of the list's rows: rows of one kind are of one height.
enum RowKind { titleKind, personKind, clusterKind, voiceKind };

constexpr int rowThumbSide = 44;
const char* const namingHint = "Type a name that already exists to join that person.";

// Only a count of exactly 1 goes without the "s": "0 faces", "1 face", "2 faces".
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

// The minimum width keeps the counts of rows of one kind in a column, whatever their number of
// digits.
QLabel* countLabel(int minimumWidth) {
    QLabel* count = pageLabel({}, Theme::smallDigitsFont(), Theme::tertiary());
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setMinimumWidth(minimumWidth);
    return count;
}

// The voice's picture: a waveform on a rounded square of the raised fill.
QPixmap voiceGlyph() {
    // Twice the pixels for the same logical size: 88 by 88 pixels drawn in coordinates of 44. The
    // waveform of 18 then starts at (44 - 18) / 2 = 13.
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

// A row's name field and what it shows while nothing is typed in it.
struct NameInput {
    QLineEdit* field = nullptr;
    // typedRow compares the field with this to tell typing from no typing, and dropTyped puts it
    // back.
    QString untouched;
};

// Gives nothing for section titles, the review strip and null, so callers can pass whatever view
// the list holds.
std::optional<NameInput> nameInput(QWidget* view) {
    if (auto* row = dynamic_cast<PersonRow*>(view)) return NameInput{row->name, qt(row->person.name)};
    if (auto* row = dynamic_cast<ClusterRow*>(view)) return NameInput{row->field, {}};
    if (auto* row = dynamic_cast<VoiceRow*>(view)) return NameInput{row->field, {}};
    return std::nullopt;
}

// Whether a kept row stands for what is listed now. A group takes in new
// faces as footage comes, so it is known by the face the row shows.
bool standsFor(const PersonRow& row, const Person& listed) { return row.person.id == listed.id; }
bool standsFor(const ClusterRow& row, const FaceCluster& listed) {
    // A row showing face 7 still stands for a group that has grown to faces 3, 7 and 9, but not
    // for one that no longer holds 7.
    return std::ranges::find(listed.faces, row.representative) != listed.faces.end();
}
bool standsFor(const VoiceRow& row, const UnnamedVoice& listed) { return row.voice.key == listed.voice.key; }

template <class Row, class Entry>
bool listedIn(QWidget* view, const std::vector<Entry>& listed) {
    // A row of another type fails the cast and counts as not listed, so callers may try each type
    // in turn.
    const auto* row = dynamic_cast<const Row*>(view);
    return row != nullptr && std::ranges::any_of(listed, [row](const Entry& entry) { return standsFor(*row, entry); });
}

} // namespace

// With 3 confirmed and 2 matched faces and one hearing, the parts are "5 faces", "3 confirmed, 2
// matched" and "heard 1 time". Somebody only heard gets the last part alone; somebody with neither
// gets the zero face counts, so the text is not empty.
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
    // The name field alone has a stretch, so it takes the width the other controls leave.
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

// Sends a changed name to the owner. A field left blank, or holding the same name in another
// Unicode form, goes back to the listed name and nothing is sent.
void PersonRow::commitName() {
    const QString typed = trimmedTyped(*name);
    if (!typed.isEmpty() && !canonicallyEqual(typed.toStdString(), person.name)) {
        // Sent, the name is no longer typing to keep through a rebuild.
        name->setModified(false);
        if (onRename) onRename(typed);
        return;
    }
    name->setText(qt(person.name));
}

// Must run after onThumbnail is set, or nothing is asked for. The QPointer covers a row that the
// list has dropped, by scrolling or a rebuild, before the picture comes.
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
    // Emptied before the call: onName can lead to a rebuild, and typedRow would take the text for
    // a name still being typed and keep the row.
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
      show(inlineButton("Show", Theme::accent(), "Search for where this voice is heard")), voice(voice.voice) {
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
    // Emptied first for the same reason as in a group's row; typed still holds the name to send.
    field->clear();
    if (onName) onName(typed);
}

// The list is built on the scroll area, so scroll has to be initialised before rows.
PeopleController::PeopleController(QWidget* parent)
    : QWidget(parent), facesSwitch(new SwitchButton),
      status(pageLabel({}, Theme::smallDigitsFont(), Theme::secondary())), scroll(new QScrollArea),
      rows(new RowList(*scroll)), empty(pageLabel({}, Theme::bodyFont(), Theme::tertiary())),
      hint(pageLabel(namingHint, Theme::smallDigitsFont(), Theme::tertiary())),
      voicesMissing(pageLabel({}, Theme::smallDigitsFont(), Theme::secondary())) {
    voicesMissing->setWordWrap(true);
    voicesMissing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    voicesMissing->hide();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    // Ignored in width, a long status takes the room there is instead of widening the page.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    facesSwitch->setAccessibleName("Find faces in this footage");
    // clicked rather than toggled: setting the switch from code does not emit it, so showing a
    // state is not mistaken for the user's choice.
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
        *this, {pageLabel("People", Theme::largeTitleFont(), Theme::text()), header, scroll, hintRow, voicesMissing},
        560);
    // The list takes the height the page has.
    page->setStretchFactor(scroll, 1);
    // The last item claims no share of the spare height, which would otherwise be split with the
    // list.
    page->setStretch(page->count() - 1, 0);

    // Over the middle of the list rather than in it.
    empty->setParent(scroll);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->hide();
    // The empty text is in no layout, so the page has to hear of the scroll area's size to place
    // it.
    scroll->installEventFilter(this);
}

PeopleController::~PeopleController() = default;

// Watches the scroll area and the name fields of wired rows. Placing the empty text and taking
// back a said sentence let the event go on; only Escape in a name field is consumed.
bool PeopleController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeEmpty();
    // Arrow and modifier keys carry no text and leave the sentence standing.
    if (event->type() == QEvent::KeyPress && !said_.isEmpty() && qobject_cast<QLineEdit*>(watched) != nullptr &&
        !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
        said_.clear();
        showHint(facesSwitch->isChecked());
    }
    // Escape in a row's name field is the field's, whatever else the window
    // binds it to.
    const bool override = event->type() == QEvent::ShortcutOverride;
    // Escape comes twice: first as a ShortcutOverride, which is accepted so that Qt delivers the
    // key to the field instead of firing a shortcut, then as the KeyPress that drops the typing.
    if ((override || event->type() == QEvent::KeyPress) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
        for (QWidget* view : rows->madeViews())
            if (const std::optional<NameInput> input = nameInput(view); input && input->field == watched) {
                event->accept();
                // This may rebuild the list, so the loop is left straight after it.
                if (!override) dropTyped(*view);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

// Centres the text with a margin of 20 on either side. In an area of 600 by 400 it is 560 wide at
// x = 20; at a line spacing of 16 it is at most 48 high, and then starts at y = 176.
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

// Finds the row to carry across a rebuild: the one whose field is still being edited, if it will
// be listed again or holds typing that would be lost. Groups and voices do not count as listed
// while scanning, as rebuild leaves them out then.
QWidget* PeopleController::typedRow(bool facesOn) const {
    for (QWidget* view : rows->madeViews()) {
        const std::optional<NameInput> input = nameInput(view);
        if (!input || !stillEditing(*input->field)) continue;
        const bool listedAgain =
            facesOn && (listedIn<PersonRow>(view, people) ||
                        (!scanning && (listedIn<ClusterRow>(view, clusters) || listedIn<VoiceRow>(view, voices))));
        // Both tests are needed: a field edited back to its listed name is modified but has
        // nothing worth keeping.
        const bool typed = input->field->isModified() && input->field->text() != input->untouched;
        return listedAgain || typed ? view : nullptr;
    }
    return nullptr;
}

// Lists everything afresh. The strip and the edited row are looked up first, because clear empties
// the list they are found in or placed by; the sections then put them back where they belong, and
// fill makes the rows near the shown part.
void PeopleController::rebuild(bool facesOn) {
    FaceReviewStrip* strip = review ? review->strip.data() : nullptr;
    QWidget* typing = typedRow(facesOn);
    // Set again by appendUnlisted if the edited row still has no entry.
    unlisted_ = nullptr;
    rows->clear({strip, typing});
    showEmptyText(facesOn);
    appendPeople(facesOn, strip, typing);
    appendClusters(facesOn && !scanning, typing);
    appendVoices(facesOn && !scanning, typing);
    // An edited row can stand in a list that is otherwise empty, and the text would lie over it.
    if (typing != nullptr) empty->hide();
    if (const std::vector<QWidget*> made = rows->madeViews();
        strip != nullptr && std::ranges::find(made, strip) == made.end()) {
        // Hidden with the keyboard, it would hand it on down the window.
        if (strip->isAncestorOf(QApplication::focusWidget())) scroll->setFocus(Qt::OtherFocusReason);
        // Its person is not listed now. The strip is only hidden, and review still holds it, so a
        // later rebuild that lists the person shows it again with its answers.
        strip->hide();
    }
    rows->fill();
}

void PeopleController::showHint(bool facesOn) {
    // A sentence said here stays to be read, through the rebuilds a scan
    // brings, until the next letter is typed.
    const bool listsShown = !scanning && (!clusters.empty() || !voices.empty());
    // A said sentence takes the place of the naming hint and shows even with faces off; the hint
    // itself needs a group or voice to name.
    hint->setText(said_.isEmpty() ? QString(namingHint) : said_);
    hint->setVisible(!said_.isEmpty() || (facesOn && listsShown));
}

// Picks the text for a page with no rows: faces off, scanning, or nothing found. The text is set
// before placeEmpty, which measures it.
void PeopleController::showEmptyText(bool facesOn) {
    showHint(facesOn);
    if (!facesOn) {
        empty->setText("Faces are off. Turning them on scans your footage once so you can name people and search by "
                       "name.");
        empty->show();
        placeEmpty();
        return;
    }
    const bool listsShown = !scanning && (!clusters.empty() || !voices.empty());
    empty->setText(scanning ? "Scanning. Groups of the same person appear when it finishes, because until then every "
                              "one of them is still changing shape."
                            : "Nothing to name yet. Faces are found as clips are scanned; a group appears here once "
                              "the same person turns up a few times.");
    // Named people stay listed during a scan, so the scanning text appears only when there are
    // none.
    empty->setVisible(people.empty() && !listsShown);
    placeEmpty();
}

void PeopleController::appendTitle(const char* text) {
    // The title is made later, in fill, from the bare pointer: text has to outlive the call, as
    // the string literals passed here do.
    rows->append(titleKind, false, [this, text] { return sectionHeader(text); });
}

// The request outlives the rows and may outlive the page; with the page gone, done is dropped and
// the placeholder stays.
FaceImageRequest PeopleController::imageRequest() const {
    return [self = PageReach(reach_)](FaceID face, FaceImageDone done) {
        if (self) self->thumbnail(face, std::move(done));
    };
}

// Brings a row up to date with its entry, whether just made or carried across a rebuild. Assigning
// every callback anew also undoes wireGone when a person who had gone is listed again.
void PeopleController::wire(PersonRow& row, const Person& listed) {
    const PageReach self(reach_);
    // Nothing typed: the name shows as listed now.
    if (!row.name->isModified()) row.name->setText(qt(listed.name));
    // commitName and nameInput compare the typed text with this name, so an old copy would make
    // them misjudge what has changed.
    row.person = listed;
    row.count->setText(qt(personCountText(listed)));
    row.onRename = [self, id = listed.id](const QString& name) {
        if (self && self->actions.onRename) self->actions.onRename(id, name);
    };
    row.onShow = [self, listed] {
        if (self && self->actions.onShow) self->actions.onShow(listed);
    };
    row.onReview = [self, listed] {
        if (self && self->actions.onReview) self->actions.onReview(listed);
    };
    row.onDelete = [self, id = listed.id] {
        if (self && self->actions.onDeletePerson) self->actions.onDeletePerson(id);
    };
    // Installing the same filter again on a kept row does not double it: Qt moves it instead.
    row.name->installEventFilter(this);
}

void PeopleController::wire(ClusterRow& row, const FaceCluster& listed) {
    const PageReach self(reach_);
    row.count->setText(qt(plural(std::int64_t(listed.faces.size()), "face")));
    // The callbacks hold the faces listed now. If a kept row's group grew from 5 faces to 8 while
    // a name was being typed, the name goes to all 8.
    row.onName = [self, faces = listed.faces](const QString& name) {
        if (self && self->actions.onName) self->actions.onName(faces, name);
    };
    row.onDismiss = [self, faces = listed.faces] {
        if (self && self->actions.onDismissCluster) self->actions.onDismissCluster(faces);
    };
    row.field->installEventFilter(this);
}

void PeopleController::wire(VoiceRow& row, const UnnamedVoice& listed) {
    const PageReach self(reach_);
    row.count->setText(qt(voiceCountText(listed)));
    // Takes the current turns in the same way, so a name typed before a rebuild covers what the
    // voice has gained since.
    row.onName = [self, turns = listed.turns](const QString& name) {
        if (self && self->actions.onNameVoice) self->actions.onNameVoice(turns, name);
    };
    row.onShow = [self, listed] {
        if (self && self->actions.onShowVoice) self->actions.onShowVoice(listed);
    };
    row.field->installEventFilter(this);
}

// Rewires a row whose entry has gone: a name committed there is reported by sayGone instead of
// reaching the owner, and its buttons do nothing.
void PeopleController::wireGone(QWidget& row) {
    const PageReach self(reach_);
    const auto gone = [self](const char* what) {
        return [self, what](const QString& name) {
            if (self) self->sayGone(name, what);
        };
    };
    if (auto* person = dynamic_cast<PersonRow*>(&row)) {
        // The listed name goes back before the rebuild inside said, so typedRow finds nothing
        // typed and lets the row go. The closure belongs to the row, so person is alive while it
        // runs.
        person->onRename = [self, person, said = gone("person")](const QString& name) {
            // Given up, the name goes with the row.
            person->name->setText(qt(person->person.name));
            said(name);
        };
        person->onShow = person->onReview = person->onDelete = [] {};
    } else if (auto* group = dynamic_cast<ClusterRow*>(&row)) {
        group->onName = gone("group");
        group->onDismiss = [] {};
    } else if (auto* voice = dynamic_cast<VoiceRow*>(&row)) {
        voice->onName = gone("voice");
        voice->onShow = [] {};
    }
}

// Places an edited row that matches no entry. With shown false the section is merely held back, so
// the row keeps its callbacks and its name can still be given; with shown true the entry itself is
// gone.
void PeopleController::appendUnlisted(QWidget& row, bool shown) {
    if (shown) wireGone(row);
    // Remembered so that dropTyped knows that only the typing kept this row in the list.
    unlisted_ = &row;
    rows->appendView(&row, true);
}

void PeopleController::sayGone(const QString& name, const char* what) {
    // The row goes; the sentence stays to be read.
    said_ = QString::fromUtf8("\u201C") + name + QString::fromUtf8("\u201D was not given: the ") + what +
            " it was typed for is gone.";
    // said_ is set before this, as the rebuild shows the hint. For "Ana" typed into a group it
    // reads: "Ana" was not given: the group it was typed for is gone.
    rebuild(facesSwitch->isChecked());
}

// Puts a sentence in the hint's place without touching the list; it stays until a key with text is
// pressed in a name field.
void PeopleController::keepSaying(const QString& sentence) {
    said_ = sentence;
    showHint(facesSwitch->isChecked());
}

void PeopleController::dropTyped(QWidget& row) {
    const std::optional<NameInput> input = nameInput(&row);
    if (!input) return;
    // Setting the text also clears the field's modified flag, and has to come before the keyboard
    // leaves, which would commit what was typed.
    input->field->setText(input->untouched);
    // Leaving the field ends its editing with nothing typed: nothing is
    // named.
    scroll->setFocus(Qt::OtherFocusReason);
    // With its typing gone, nothing holds this row, and the rebuild takes it out. A listed row
    // simply stays.
    if (&row == unlisted_) rebuild(facesSwitch->isChecked());
}

// Appends the section of named people. The edited row takes its person's place if that person is
// listed, and otherwise goes to the end of the section.
void PeopleController::appendPeople(bool shown, FaceReviewStrip* strip, QWidget* typing) {
    auto* kept = dynamic_cast<PersonRow*>(typing);
    // An edited row alone is enough to bring up the section and its title.
    if ((!shown || people.empty()) && kept == nullptr) return;
    appendTitle("Named");
    const PageReach self(reach_);
    const FaceImageRequest imageOf = imageRequest();
    for (const Person& person : shown ? std::span<const Person>(people) : std::span<const Person>()) {
        if (kept != nullptr && standsFor(*kept, person)) {
            wire(*kept, person);
            // The exchange leaves kept null once the row is placed, so the check after the loop
            // finds only a row that matched nobody.
            rows->appendView(std::exchange(kept, nullptr), true);
        } else {
            // Looked up now and copied into the closure, since the row may be made long after
            // this, or made again after scrolling away.
            const auto found = representatives.find(person.id);
            const std::optional<FaceID> representative =
                found == representatives.end() ? std::nullopt : std::optional<FaceID>(found->second);
            // The order inside matters: the row needs onThumbnail before it can request its
            // picture.
            rows->append(personKind, true, [self, person, representative, imageOf] {
                auto* row = new PersonRow(person, representative);
                self->wire(*row, person);
                row->onThumbnail = imageOf;
                row->requestThumbnail();
                return row;
            });
        }
        // The strip follows its person's row directly, whether that row was kept or is still to be
        // made.
        if (strip != nullptr && review->person == person.id) rows->appendView(strip, true);
    }
    if (kept != nullptr) appendUnlisted(*kept, shown);
}

// Works as appendPeople does, but shown is also false during a scan, so then only an edited group
// appears.
void PeopleController::appendClusters(bool shown, QWidget* typing) {
    auto* kept = dynamic_cast<ClusterRow*>(typing);
    if ((!shown || clusters.empty()) && kept == nullptr) return;
    appendTitle("Not named yet");
    const PageReach self(reach_);
    const FaceImageRequest imageOf = imageRequest();
    for (const FaceCluster& cluster : shown ? std::span<const FaceCluster>(clusters) : std::span<const FaceCluster>()) {
        if (kept != nullptr && standsFor(*kept, cluster)) {
            wire(*kept, cluster);
            rows->appendView(std::exchange(kept, nullptr), true);
            continue;
        }
        rows->append(clusterKind, true, [self, cluster, imageOf] {
            auto* row = new ClusterRow(cluster);
            self->wire(*row, cluster);
            row->onThumbnail = imageOf;
            row->requestThumbnail();
            return row;
        });
    }
    // Held back while scanning, the group names the faces it showed.
    if (kept != nullptr) appendUnlisted(*kept, shown);
}

// The voices' section follows the same pattern; its rows draw their own glyph and request no
// picture.
void PeopleController::appendVoices(bool shown, QWidget* typing) {
    auto* kept = dynamic_cast<VoiceRow*>(typing);
    if ((!shown || voices.empty()) && kept == nullptr) return;
    appendTitle("Voices not named yet");
    const PageReach self(reach_);
    for (const UnnamedVoice& voice : shown ? std::span<const UnnamedVoice>(voices) : std::span<const UnnamedVoice>()) {
        if (kept != nullptr && standsFor(*kept, voice)) {
            wire(*kept, voice);
            rows->appendView(std::exchange(kept, nullptr), true);
            continue;
        }
        rows->append(voiceKind, true, [self, voice] {
            auto* row = new VoiceRow(voice);
            self->wire(*row, voice);
            return row;
        });
    }
    if (kept != nullptr) appendUnlisted(*kept, shown);
}

// Opens the review strip under a person, or hands an open one its next batch. For the same person
// the strip stays in place and only its tiles change; for another person a new strip replaces it.
void PeopleController::showReview(const Person& person, const std::vector<FaceReviewItem>& items) {
    std::vector<Face> faces;
    faces.reserve(items.size());
    for (const FaceReviewItem& item : items) faces.push_back(item.face);
    if (review && review->person == person.id && review->strip) {
        review->strip->showFaces(faces);
        return;
    }
    // Deleted on a later turn, since the call may come from inside one of the strip's own
    // callbacks.
    if (review && review->strip) review->strip->deleteLater();
    auto* strip = new FaceReviewStrip(qt(person.name), rows);
    // Stays hidden until the rebuild places it, and remains so if the person is not listed.
    strip->hide();
    const PageReach self(reach_);
    strip->onThumbnail = [self](FaceID face, FaceImageDone done) {
        if (self) self->thumbnail(face, std::move(done));
    };
    strip->onAnswer = [self, id = person.id](const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more) {
        if (self && self->actions.onReviewAnswer) self->actions.onReviewAnswer(id, yes, no, more);
    };
    // Replaced before the rebuild, which reads review to know the strip to place and so drops the
    // old one.
    review = Review{person.id, strip};
    rebuild(true);
    // Comes last because showFaces moves the keyboard to the first choice, which can only take it
    // once the strip is shown in the list.
    strip->showFaces(faces);
}

// Answers from the cache at once, else asks the owner. A missing or null picture is passed on but
// not stored, so the next request asks again. With no onThumbnail set, done is not called.
void PeopleController::thumbnail(FaceID face, FaceImageDone done) {
    if (const auto cached = thumbnails.find(face); cached != thumbnails.end()) {
        done(cached->second);
        return;
    }
    if (!actions.onThumbnail) return;
    actions.onThumbnail(face,
                        [self = QPointer(this), face, done = std::move(done)](const std::optional<QImage>& image) {
                            // Only the cache needs the page: done is called even when the page has
                            // gone, and looks after its own target.
                            if (image && !image->isNull() && self) self->thumbnails[face] = *image;
                            done(image);
                        });
}

void PeopleController::toggledFaces() {
    // The switch has already changed when clicked arrives, so this is the new state. The list is
    // not rebuilt here.
    if (actions.onSetEnabled) actions.onSetEnabled(facesSwitch->isChecked());
}

} // namespace tarnix
