/*
 * Reads people, face groups and unnamed voices from the studio, fills the people page with them
 * and carries out what the page asks for. Work on the studio goes through studio.call, and the
 * reply then writes to the page. Replies look the page up again through peopleController, because
 * it may have been deleted while the work ran. An action from the page usually ends in
 * runPeopleCommand, which changes the studio, refills the page and has the host search again.
 * Turning faces off and forgetting a person ask a question first, and a face review loops through
 * its own batches.
 */
#include "app/people/people_flow.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/kit/library_readings.h"
#include "app/kit/picture_image.h"
#include "app/link/studio_link.h"
#include "app/people/page_parts.h"
#include "app/people/people_host.h"
#include "app/people/switch_button.h"
#include "core/people/face_review.h"
#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "core/people/speakers_commands.h"
#include "core/search/query_parser.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "media/embed/resource_bundle.h"

#include <QLabel>

namespace tarnix {

namespace {

// Unnamed voices heard for less than this are not offered for naming.
constexpr double voiceMinimumSeconds = 3.0;
// Passed to faceReviewItems each time a review is opened; answering with more to come opens it
// again for the next batch.
constexpr std::int64_t reviewBatch = 6;

// A count in the locale's grouping, then the word, plural unless one.
QString groupedCount(std::int64_t count, const char* word) {
    // Only an "s" is added, so the word must form its plural that way: 1 gives "1 face", 0 gives
    // "0 faces".
    return qt(countText(count)) + " " + word + (count == 1 ? "" : "s");
}

// What the page shows, read in one go on the studio thread.
struct PeopleReading {
    // Fields that readPeople passes over keep these defaults, so skipped groups and voices reach
    // the page as empty lists.
    bool facesOn = false;
    std::vector<Person> people;
    StageCounts counts;
    std::vector<FaceCluster> clusters;
    std::unordered_map<PersonID, FaceID> representatives;
    std::int64_t faceCount = 0;
    std::vector<UnnamedVoice> voices;
    // False when the studio has no speakers adapter; together with facesOn it decides whether the
    // page's voicesMissing line is shown.
    bool voicesFound = true;
};

// Runs on the studio thread and touches no widget. Each query is wrapped in emptyOnFailure by
// itself, so one that fails leaves its own part empty and the rest of the page still fills.
PeopleReading readPeople(Studio& studio, std::optional<ProjectID> project) {
    PeopleReading reading;
    reading.facesOn = emptyOnFailure([&] { return facesEnabled(studio); });
    reading.voicesFound = studio.adapters.speakers != nullptr;
    reading.people = emptyOnFailure([&] { return people(studio); });
    // Must come before the groups and voices, which are read only when nothing is left waiting in
    // these counts.
    reading.counts = emptyOnFailure([&] { return faceCounts(studio); });
    // Groups still change shape while faces wait to be scanned.
    if (reading.facesOn && reading.counts.waiting == 0)
        reading.clusters = emptyOnFailure([&] { return faceClusters(studio); });
    reading.representatives = emptyOnFailure([&] { return coverFaces(studio); });
    reading.faceCount = emptyOnFailure([&] { return faceCount(studio); });
    // Voices are looked up within one project, so without a current project the list stays empty
    // even when scanning is done.
    if (reading.facesOn && reading.counts.waiting == 0 && project)
        reading.voices = emptyOnFailure([&] { return unnamedVoices(studio, *project, voiceMinimumSeconds); });
    return reading;
}

} // namespace

// Builds the search text that shows one person or speaker while keeping the rest of what was
// typed. Earlier person and speaker filters are dropped, so showing a second person replaces the
// first instead of narrowing to both. The parts come out in a fixed order: free text, negatives,
// kept filters, then the new filter. Free text "beach" with the negative "rain" and an old person
// filter becomes "beach -rain" followed by the new filter.
std::string queryShowing(const std::string& typed, const FilterPredicate& predicate) {
    const ParsedQuery parsed = QueryParser::parse(typed);
    std::vector<std::string> parts;
    if (!parsed.text.empty()) parts.push_back(parsed.text);
    for (const std::string& negative : parsed.negatives) parts.push_back("-" + negative);
    for (const FilterPredicate& kept : parsed.predicates)
        if (kept.attribute != "person" && kept.attribute != "speaker")
            parts.push_back(QueryParser::predicateText(kept));
    parts.push_back(QueryParser::predicateText(predicate));
    std::string text;
    for (const std::string& part : parts) {
        // A part without text is skipped before the separator is added, so it leaves no double or
        // leading space.
        if (part.empty()) continue;
        if (!text.empty()) text += " ";
        text += part;
    }
    return text;
}

PeopleFlow::PeopleFlow(PeopleHost& host, StudioLink& studio) : host(host), studio(studio) {}

// The page may be hosted elsewhere by then; it goes with the flow all the
// same, or is gone already with the page that held it.
PeopleFlow::~PeopleFlow() { delete peopleController.data(); }

void PeopleFlow::setStatus(const QString& text) { host.showStatus(text); }

// May be null; both questions below check for that and then ask nothing.
QWidget* PeopleFlow::alertWindow() const { return host.questionWindow(); }

// Makes the page on the first call, or again once an earlier page has been deleted, and refills it
// on every call. The callbacks are wired once per page, so a page that is still there keeps its
// rows, open review and cached pictures.
PeopleController& PeopleFlow::showPeoplePage() {
    if (!peopleController) {
        // Made without a parent: until a host adopts it, the flow's destructor is what frees it.
        auto* page = new PeopleController;
        // The page's callbacks hold this guarded pointer rather than a bare this, and do nothing
        // to the flow once it is gone.
        const QPointer<PeopleFlow> self(this);
        // Turning on runs at once, while turning off goes through a question. The last argument of
        // setFacesEnabled says whether stored face data is deleted, hence false here.
        page->actions.onSetEnabled = [self](bool on) {
            if (!self) return;
            if (on)
                self->runPeopleCommand([](Studio& studio) { setFacesEnabled(studio, true, false); },
                                       "scanning for faces\u2026");
            else
                self->confirmFacesOff();
        };
        page->actions.onName = [self](const std::vector<FaceID>& faces, const QString& name) {
            if (self) self->nameFaces(faces, name);
        };
        // The name is turned into a std::string and captured by value, because the command runs on
        // the studio thread after this callback has returned.
        page->actions.onRename = [self](PersonID person, const QString& name) {
            if (self)
                self->runPeopleCommand(
                    [person, name = name.toStdString()](Studio& studio) { setPerson(studio, person, name); },
                    "renamed " + name);
        };
        // Filters by the person's key rather than the displayed name.
        page->actions.onShow = [self](const Person& person) {
            if (self) self->showInSearch(FilterPredicate("person", person.key()));
        };
        page->actions.onReview = [self](const Person& person) {
            if (self) self->openFaceReview(person);
        };
        page->actions.onReviewAnswer = [self](PersonID person, const std::vector<FaceID>& yes,
                                              const std::vector<FaceID>& no, bool more) {
            if (self) self->answerFaceReview(person, yes, no, more);
        };
        page->actions.onDeletePerson = [self](PersonID person) {
            if (self) self->confirmForgetPerson(person);
        };
        // Setting the person to nullopt leaves the faces assigned to nobody. The list is copied
        // into the command, as the row that passed it may be rebuilt before the command runs.
        page->actions.onDismissCluster = [self](const std::vector<FaceID>& faces) {
            if (self)
                self->runPeopleCommand([faces](Studio& studio) { setFacePerson(studio, faces, std::nullopt); },
                                       "set aside " + QString::number(qlonglong(faces.size())) + " faces");
        };
        page->actions.onNameVoice = [self](const std::vector<SpeakerTurnID>& turns, const QString& name) {
            if (self)
                self->runPeopleCommand(
                    [turns, name = name.toStdString()](Studio& studio) { nameSpeaker(studio, turns, name); },
                    "named " + name);
        };
        // Uses "speaker", the other attribute that queryShowing replaces, so showing a voice also
        // clears a person filter typed earlier.
        page->actions.onShowVoice = [self](const UnnamedVoice& voice) {
            if (self) self->showInSearch(FilterPredicate("speaker", voice.voice.key));
        };
        // Whoever asked for a picture is waiting on done, so it is answered with nullopt even when
        // the flow is gone.
        page->actions.onThumbnail = [self](FaceID face, FaceImageDone done) {
            if (self)
                self->loadFaceThumbnail(face, std::move(done));
            else
                done(std::nullopt);
        };
        peopleController = page;
    }
    fillPeoplePage();
    return *peopleController;
}

// The optional callback runs after the rebuild, and not at all if the page went away meanwhile.
void PeopleFlow::fillPeoplePage(std::function<void()> then) {
    std::optional<ProjectID> project;
    // The id is taken here and captured by value, so the reading on the studio thread need not
    // touch the host.
    if (host.currentProject()) project = host.currentProject()->id;
    studio.call(
        *this, [project](Studio& studio) { return readPeople(studio, project); },
        [this, then = std::move(then)](PeopleReading reading) {
            PeopleController* page = peopleController.data();
            if (page == nullptr) return;
            QString status;
            bool scanning = false;
            if (!reading.facesOn) {
                status = "off";
                reading.clusters.clear();
                reading.voices.clear();
            } else if (reading.counts.waiting > 0) {
                // The total is what is done plus what waits: 40 done and 10 waiting reads "40 of
                // 50 clips scanned".
                const std::int64_t done = reading.counts.done;
                status = qt(countText(reading.faceCount)) + " faces \u00B7 " + qt(countText(done)) + " of " +
                         qt(countText(done + reading.counts.waiting)) + " clips scanned";
                scanning = true;
            } else {
                status = groupedCount(reading.faceCount, "face") + " \u00B7 " +
                         groupedCount(reading.counts.done, "clip") + " scanned";
            }
            // The lists, the representatives and the scanning flag must be in place before
            // rebuild, which makes the rows from them.
            page->people = std::move(reading.people);
            page->clusters = std::move(reading.clusters);
            page->voices = std::move(reading.voices);
            page->representatives = std::move(reading.representatives);
            page->scanning = scanning;
            // reloadPeople later takes this switch as the record of whether faces are on.
            page->facesSwitch->setChecked(reading.facesOn);
            const QString models = QString::fromStdString((resourceBundle() / "models").string());
            page->voicesMissing->setText(
                "Voices can't be found without the speaker models: put SpeakerSegmentation.tsmodel and "
                "SpeakerEmbedding.tsmodel in " +
                models + ", then open Tarnix again.");
            // With faces off the line stays hidden even when the models are missing.
            page->voicesMissing->setVisible(reading.facesOn && !reading.voicesFound);
            page->status->setText(status);
            page->rebuild(reading.facesOn);
            if (then) then();
        });
}

// A light refresh from indexing progress: it reads just the face count and rewrites the status,
// and rebuilds the list, from the data the page already holds, when scanning starts or stops.
void PeopleFlow::reloadPeople() {
    if (!peopleController) return;
    // Copied now, so the reply reports the progress as it stood when the count was asked for, even
    // if lastProgress moves on.
    const std::optional<IndexProgress> progress = lastProgress;
    studio.call(
        *this, [](Studio& studio) { return emptyOnFailure([&] { return faceCount(studio); }); },
        [this, progress](std::int64_t faces) {
            PeopleController* page = peopleController.data();
            if (page == nullptr) return;
            // No progress at all counts as not scanning, and so does 10 of 10; 9 of 10 is still
            // scanning.
            const bool scanning = progress && progress->facesDone < progress->facesTotal;
            page->status->setText(scanning
                                      ? qt(countText(faces)) + " faces \u00B7 " + qt(countText(progress->facesDone)) +
                                            " of " + qt(countText(progress->facesTotal)) + " clips scanned"
                                      : groupedCount(faces, "face"));
            // Progress within one scan stops here, which spares the rows a rebuild at each step.
            if (scanning == page->scanning) return;
            page->scanning = scanning;
            page->rebuild(page->facesSwitch->isChecked());
        });
}

// Runs a change and reports it. On success the page is refilled and the search repeated before the
// status is said. On failure the page is refilled as well, so that a switch or name the user
// changed goes back to what is stored.
void PeopleFlow::runPeopleCommand(std::function<void(Studio&)> command, const QString& status) {
    studio.call(
        *this, std::move(command),
        [this, status] {
            if (peopleController) fillPeoplePage();
            // Said once the results show the change, however long the
            // search takes: its answer clears the line.
            host.searchAgain([self = QPointer<PeopleFlow>(this), status] {
                if (self) self->host.holdStatus(status);
            });
        },
        [this](const QString& sentence) {
            setStatus(sentence);
            if (!peopleController) return;
            // Said before the refill, as the hint keeps its sentence through the rebuild that
            // follows.
            peopleController->keepSaying(sentence);
            fillPeoplePage();
        });
}

// The predicate is captured by reference, so the function handed to the host is good only while
// this call lasts.
void PeopleFlow::showInSearch(const FilterPredicate& predicate) {
    host.searchInCull([&predicate](const std::string& typed) { return queryShowing(typed, predicate); });
}

// The count is read first because the question names it; nothing changes until a button is chosen.
void PeopleFlow::confirmFacesOff() {
    studio.call(
        *this, [](Studio& studio) { return emptyOnFailure([&] { return faceCount(studio); }); },
        [this](std::int64_t faces) {
            QWidget* window = alertWindow();
            if (window == nullptr) return;
            Alert question{"Keep the face data?",
                           QString::number(faces) + (faces == 1 ? " face" : " faces") +
                               " and their names are stored in this studio. Deleting them can't be undone, and "
                               "turning faces back on scans the footage again.",
                           {"Keep", "Delete", "Cancel"},
                           window};
            // Buttons count from 0, so 2 is "Cancel": accepting the default changes nothing.
            question.defaultButton = 2;
            switch (alert(question)) {
            case 0:
                runPeopleCommand([](Studio& studio) { setFacesEnabled(studio, false, false); }, "faces off, data kept");
                break;
            case 1:
                // Differs from "Keep" in the last argument alone: both turn faces off, and true
                // deletes the stored data too.
                runPeopleCommand([](Studio& studio) { setFacesEnabled(studio, false, true); },
                                 "faces off, data deleted");
                break;
            default:
                // The switch shows the stored state again.
                fillPeoplePage();
                break;
            }
        });
}

// The person is looked up afresh, so the question shows the current name and is not asked about
// someone already gone. This read is not wrapped in emptyOnFailure; a failure goes to the empty
// handler below, and no question appears.
void PeopleFlow::confirmForgetPerson(PersonID person) {
    studio.call(
        *this, [](Studio& studio) { return people(studio); },
        [this, person](const std::vector<Person>& everyone) {
            const auto found =
                std::find_if(everyone.begin(), everyone.end(), [&](const Person& one) { return one.id == person; });
            QWidget* window = alertWindow();
            if (found == everyone.end() || window == nullptr) return;
            const QString name = qt(found->name);
            Alert question{"Forget " + name + "?",
                           "The faces stay and come back as a group you can name again. Undo puts the name back.",
                           {},
                           window};
            addDestructiveButton(question, "Forget");
            // The alert was given no buttons of its own, so "Forget" is index 0 and any other
            // answer leaves the person alone.
            if (alert(question) != 0) return;
            runPeopleCommand([person](Studio& studio) { removePerson(studio, person); }, "forgot " + name);
        },
        [](const QString&) {});
}

// Only the id goes to the studio thread; the copied person waits for the reply, where the page
// needs it to find the row the review belongs under.
void PeopleFlow::openFaceReview(const Person& person) {
    studio.call(
        *this,
        [id = person.id](Studio& studio) {
            return emptyOnFailure([&] { return faceReviewItems(studio, id, reviewBatch); });
        },
        [this, person](const std::vector<FaceReviewItem>& items) {
            if (peopleController) peopleController->showReview(person, items);
        });
}

// Stores one batch of answers, then either closes the review or opens the next batch. Both
// outcomes of the call run the same goOn step, so a failed batch does not end the review.
void PeopleFlow::answerFaceReview(PersonID person, const std::vector<FaceID>& yes, const std::vector<FaceID>& no,
                                  bool more) {
    // An answer that fails is said, and the review goes on all the same.
    const auto goOn = [this, person, more] {
        if (!more) {
            closeReview();
            return;
        }
        // The people are read again because the answers may have changed this person's record, and
        // the next batch should open with the new one.
        studio.call(
            *this, [](Studio& studio) { return emptyOnFailure([&] { return people(studio); }); },
            [this, person](const std::vector<Person>& everyone) {
                const auto found =
                    std::find_if(everyone.begin(), everyone.end(), [&](const Person& one) { return one.id == person; });
                // A person no longer listed has no row to hold the strip, so the review ends even
                // though more was asked for.
                if (found == everyone.end()) {
                    closeReview();
                    return;
                }
                openFaceReview(*found);
                fillPeoplePage();
            });
    };
    studio.call(
        *this, [person, yes, no](Studio& studio) { reviewFaces(studio, person, yes, no); }, goOn,
        [this, goOn](const QString& sentence) {
            setStatus(sentence);
            goOn();
        });
}

// Clearing review is what lets rebuild free the strip. That rebuild runs at once, with faces taken
// to be on, so the strip goes without waiting for the studio; the refill then applies the stored
// state.
void PeopleFlow::closeReview() {
    if (peopleController && peopleController->review) {
        peopleController->review.reset();
        peopleController->rebuild(true);
    }
    fillPeoplePage();
}

// Looks for a label of the same name before naming, purely to word the status: a clash is
// mentioned after the name but does not stop the naming.
void PeopleFlow::nameFaces(const std::vector<FaceID>& faces, const QString& name) {
    studio.call(
        *this,
        [name = name.toStdString()](Studio& studio) {
            return emptyOnFailure([&] { return labelClash(studio, name); });
        },
        [this, faces, name](const std::optional<std::string>& attribute) {
            const QString status =
                attribute ? "named " + name + " \u00B7 also a " + qt(*attribute) + " label" : "named " + name;
            runPeopleCommand([faces, name = name.toStdString()](Studio& studio) { namePerson(studio, faces, name); },
                             status);
        });
}

// The picture is fetched and turned into a QImage on the studio thread, and done is called in the
// reply. A missing picture, an unusable one and a failed call all reach it as nullopt.
void PeopleFlow::loadFaceThumbnail(FaceID face, FaceImageDone done) {
    studio.call(
        *this,
        [face](Studio& studio) -> std::optional<QImage> {
            const std::optional<Picture> picture = faceImage(studio, face);
            if (!picture) return std::nullopt;
            QImage image = imageOf(*picture);
            // A null QImage would otherwise arrive as a value and pass for a picture.
            if (image.isNull()) return std::nullopt;
            return image;
        },
        [done](const std::optional<QImage>& image) { done(image); }, [done](const QString&) { done(std::nullopt); });
}

} // namespace tarnix
