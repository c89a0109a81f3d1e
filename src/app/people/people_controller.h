#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/people/page_parts.h"
#include "core/people/face_review.h"
#include "domain/base/id.h"
#include "domain/people/face.h"
#include "domain/people/person.h"
#include "domain/people/voice.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tarnix {

class FaceReviewStrip;
class FaceThumbnail;
class SwitchButton;

// An image request: the face, and where its image goes (none when there is
// no image), on the GUI thread.
using FaceImageDone = std::function<void(const std::optional<QImage>&)>;
using FaceImageRequest = std::function<void(FaceID, FaceImageDone)>;

// What the rows say of what they show.
// "3 faces · 1 confirmed, 2 matched · heard 4 times"; "heard 2 times" for a
// person known by voice alone.
std::string personCountText(const Person& person);
// "1:05 · 3 clips".
std::string voiceCountText(const UnnamedVoice& voice);

// A named person: their face, their name to edit, how often they were seen
// and heard, and Review, Show and forget.
class PersonRow final : public RowSurface {
public:
    PersonRow(const Person& person, std::optional<FaceID> representative);

    QLineEdit* const name;
    QLabel* const count;
    FaceThumbnail* const thumb;
    QPushButton* const show;
    QPushButton* const review;
    QPushButton* const remove;
    // The person as last listed: a row being typed in is kept through a
    // rebuild, and takes the person's record as it comes then.
    Person person;
    std::function<void(const QString&)> onRename;
    std::function<void()> onShow;
    std::function<void()> onReview;
    std::function<void()> onDelete;
    FaceImageRequest onThumbnail;
    const std::optional<FaceID> representative;

    // A changed name, trimmed, goes to onRename; anything else puts the
    // stored name back.
    void commitName();
    // Asks for the representative face's picture.
    void requestThumbnail();
};

// A group of faces without a name: its face, a field to name it, its size
// and "Not a person".
class ClusterRow final : public RowSurface {
public:
    explicit ClusterRow(const FaceCluster& cluster);

    QLineEdit* const field;
    QLabel* const count;
    FaceThumbnail* const thumb;
    QPushButton* const dismiss;
    std::function<void(const QString&)> onName;
    std::function<void()> onDismiss;
    FaceImageRequest onThumbnail;
    const FaceID representative;

    void commitTypedName();
    void requestThumbnail();
};

// A voice without a name: a waveform, a field to name it, how long and in
// how many clips it is heard, and Show.
class VoiceRow final : public RowSurface {
public:
    explicit VoiceRow(const UnnamedVoice& voice);

    QLineEdit* const field;
    QLabel* const count;
    QLabel* const glyph;
    QPushButton* const show;
    std::function<void(const QString&)> onName;
    std::function<void()> onShow;
    // The voice it names: a row kept through a rebuild is known by it.
    const Voice voice;

    void commitTypedName();
};

// The people and voices page: the faces switch with its status, the named
// people, the unnamed face groups and the unnamed voices, and under a
// person's row the review of their faces. It shows what the people flow
// writes into it and hands every action back through one callback; it runs
// no command itself. GUI thread only.
class PeopleController final : public QWidget {
public:
    explicit PeopleController(QWidget* parent = nullptr);
    ~PeopleController() override;

    SwitchButton* const facesSwitch;
    QLabel* const status;
    QScrollArea* const scroll;
    // Titles, rows and the review strip; a row is made as it comes near
    // the shown part of the list, so that a studio of hundreds of people
    // fills the page at once.
    RowList* const rows;
    QLabel* const empty;
    QLabel* const hint;
    // Where voices cannot be found for want of their model files: which
    // files, and where they go. Hidden otherwise.
    QLabel* const voicesMissing;
    std::vector<Person> people;
    std::vector<FaceCluster> clusters;
    std::vector<UnnamedVoice> voices;
    std::unordered_map<PersonID, FaceID> representatives;
    bool scanning = false;
    std::unordered_map<FaceID, QImage> thumbnails;

    struct Review {
        PersonID person;
        QPointer<FaceReviewStrip> strip;
    };
    // The open review and whose it is. The flow closes it by clearing it;
    // the next rebuild frees a strip no longer named here.
    std::optional<Review> review;

    // Every wish of the page, filled in by the flow that shows it.
    struct Actions {
        std::function<void(bool on)> onSetEnabled;
        std::function<void(const std::vector<FaceID>&, const QString&)> onName;
        std::function<void(PersonID, const QString&)> onRename;
        std::function<void(const Person&)> onShow;
        std::function<void(PersonID)> onDeletePerson;
        std::function<void(const Person&)> onReview;
        std::function<void(PersonID, const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more)>
            onReviewAnswer;
        std::function<void(const std::vector<FaceID>&)> onDismissCluster;
        FaceImageRequest onThumbnail;
        std::function<void(const std::vector<SpeakerTurnID>&, const QString&)> onNameVoice;
        std::function<void(const UnnamedVoice&)> onShowVoice;
    };
    Actions actions;

    // Throws the rows away and makes them again from the data: nothing
    // while faces are off, the named people while scanning, and otherwise
    // the groups and voices too. A row whose name is being typed is kept,
    // with its text and the keyboard, until the editing ends (Return or
    // leaving it names, Escape drops): in the place of what it names when
    // that is listed again, else at the end of its section, where ending
    // the editing says that what it named is gone rather than naming it.
    // A row listed again keeps the keyboard even with nothing typed.
    void rebuild(bool facesOn);
    // Says the sentence on the hint's line, where it stays through the
    // rebuilds until a letter is typed in a name field.
    void keepSaying(const QString& sentence);
    // Opens the person's review under their row, or reuses it, and gives it
    // the faces to ask about.
    void showReview(const Person& person, const std::vector<FaceReviewItem>& items);
    // The face's picture from the cache, else through actions.onThumbnail,
    // which stores it on the way back.
    void thumbnail(FaceID face, FaceImageDone done);
    void toggledFaces();

    // What the list shows now, top to bottom: titles, rows and the strip,
    // as far as they are made (everything within a screen of the shown part).
    std::vector<QWidget*> arrangedViews() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeEmpty();
    QWidget* sectionHeader(const QString& text);
    // The blocks of a rebuild, top to bottom; a section not `shown` lists
    // only the row kept while it is typed in.
    void showEmptyText(bool facesOn);
    void appendTitle(const char* text);
    void appendPeople(bool shown, FaceReviewStrip* strip, QWidget* typing);
    void appendClusters(bool shown, QWidget* typing);
    void appendVoices(bool shown, QWidget* typing);
    // The row whose name is being typed, to keep through a rebuild.
    QWidget* typedRow(bool facesOn) const;
    // The row's callbacks and count for what it names as listed now.
    void wire(PersonRow& row, const Person& listed);
    void wire(ClusterRow& row, const FaceCluster& listed);
    void wire(VoiceRow& row, const UnnamedVoice& listed);
    // A kept row whose person, group or voice is no longer listed: ending
    // its editing says so instead of naming anything.
    void wireGone(QWidget& row);
    // Places a kept row that nothing listed stands for at its section's end:
    // where its section is shown, ending its editing says what is gone.
    void appendUnlisted(QWidget& row, bool shown);
    void sayGone(const QString& name, const char* what);
    // The line under the list: how to join a person, or the sentence last
    // said there.
    void showHint(bool facesOn);
    // Escape in a row's name field: what the row showed comes back and the
    // keyboard goes to the list.
    void dropTyped(QWidget& row);
    // Asks for a face's picture while the page lives.
    FaceImageRequest imageRequest() const;

    // The kept row placed where nothing listed stands for it.
    QPointer<QWidget> unlisted_;
    // The sentence last said on the hint's line, until a letter is typed.
    QString said_;
    // How the rows' callbacks reach the page: it goes with the page's
    // fields, before the child widgets do, so a row being typed in, which
    // commits its name as the focus leaves it then, reaches nothing.
    const std::shared_ptr<PeopleController* const> reach_ = std::make_shared<PeopleController* const>(this);
};

} // namespace tarnix
