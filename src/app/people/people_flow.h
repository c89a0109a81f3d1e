#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/alert.h"
#include "app/people/people_controller.h"
#include "core/indexing/index_event.h"
#include "domain/search/filter_predicate.h"

namespace tarnix {

class PeopleHost;
class StudioLink;
class Studio;

// The query that shows a person or a voice in place of the one typed: the
// free words, the negated words and the conditions other than person and
// speaker, then the new condition; shot references and the order go.
std::string queryShowing(const std::string& typed, const FilterPredicate& predicate);

// The work area's side of the people page: it makes the page once, fills
// it from the studio, turns each action on it into a command followed by a
// refill, a forced search and a short status text, and answers its asks
// for face pictures, face reviews and searches for a person or a voice.
// Every command and read goes through the studio link; what comes back
// after the flow is gone is dropped. GUI thread only.
class PeopleFlow final : public QObject {
public:
    PeopleFlow(PeopleHost& host, StudioLink& studio);
    ~PeopleFlow() override;

    PeopleHost& host;
    StudioLink& studio;
    // Made on the first showing, then kept; freed with the flow.
    QPointer<PeopleController> peopleController;
    // The indexer's last progress, kept by whoever hears the indexer.
    std::optional<IndexProgress> lastProgress;
    // The questions before destructive steps; tests answer them.
    AlertHook alert = runModalAlert;
    // The page to embed, wired on first use and filled anew every time.
    PeopleController& showPeoplePage();
    // Reads everything the page shows (a failed read shows as nothing) and
    // rebuilds it; `then` runs after the rebuild.
    void fillPeoplePage(std::function<void()> then = {});
    // The status line and the scanning state after a clip's faces are done.
    void reloadPeople();
    // A changing action's common tail: on success a refill, a forced search
    // and the status; on failure a refill, and the error's sentence in the
    // status line and the page's hint.
    void runPeopleCommand(std::function<void(Studio&)> command, const QString& status);
    void showInSearch(const FilterPredicate& predicate);
    void confirmFacesOff();
    void confirmForgetPerson(PersonID person);
    void openFaceReview(const Person& person);
    void answerFaceReview(PersonID person, const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more);
    void nameFaces(const std::vector<FaceID>& faces, const QString& name);
    void loadFaceThumbnail(FaceID face, FaceImageDone done);

private:
    void setStatus(const QString& text);
    // The window the questions are put over; none while it is not shown.
    QWidget* alertWindow() const;
    void closeReview();
};

} // namespace tarnix
