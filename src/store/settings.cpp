/*
 * Reads and writes the studio's settings, which are columns of the single `studio` row with id 1;
 * the speech language can also be set on a project. Each getter decides for itself what a missing
 * value means: some give a default, others pass the absence on to the caller. The setters are
 * plain updates and nothing here creates the row, so it must exist before a setting can be kept.
 */
#include "store/settings.h"

namespace tarnix {

namespace {

// Undoes `widened`. Every float fits a double exactly, so the round trip gives back the same bits:
// 0.1f is stored as about 0.100000001490116 and narrows to 0.1f again. No value stays no value,
// not zero.
std::optional<float> narrowed(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

// A threshold is stored as its exact 32-bit value widened to a double.
Value widened(const std::optional<float>& value) {
    if (!value) return Value();
    return Value(static_cast<double>(*value));
}

} // namespace

// Faces count as off until a value is stored.
bool facesEnabled(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<bool>("SELECT faces_enabled FROM studio WHERE id = 1").value_or(false);
}

void setFacesEnabled(StudioStore& store, bool enabled) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET faces_enabled = ? WHERE id = 1", {enabled});
}

// Answers only what is stored at the level asked, without falling back from project to studio;
// effectiveSpeechLanguage does that.
std::optional<std::string> speechLanguage(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    if (project) return conn->value<std::string>("SELECT speech_language FROM project WHERE id = ?", {*project});
    return conn->value<std::string>("SELECT speech_language FROM studio WHERE id = 1");
}

// Passing no language stores null, which for a project means following the studio again.
void setSpeechLanguage(StudioStore& store, const std::optional<std::string>& language,
                       std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    if (project)
        conn->run("UPDATE project SET speech_language = ? WHERE id = ?", {language, *project});
    else
        conn->run("UPDATE studio SET speech_language = ? WHERE id = 1", {language});
}

// The project's own value wins, then the studio's, then "auto". A project that stores "auto" keeps
// it even when the studio says "en"; only a null one takes "en".
std::string effectiveSpeechLanguage(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    if (auto own = speechLanguage(store, project)) return *own;
    return speechLanguage(store).value_or("auto");
}

// Gathers the languages named by the studio or a project, each once. "auto" is left out because it
// names no language, so the set is empty when nothing more definite is stored.
std::set<std::string> speechLanguagesInUse(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT speech_language FROM studio WHERE speech_language IS NOT NULL "
                                        "UNION SELECT speech_language FROM project WHERE speech_language IS NOT NULL");
    statement.bind({});
    std::set<std::string> languages;
    while (statement.step())
        if (statement.text(0) != "auto") languages.insert(statement.text(0));
    return languages;
}

std::optional<std::string> audioInput(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::string>("SELECT audio_input FROM studio WHERE id = 1");
}

// Passing no input clears the stored choice, and audioInput then answers none.
void setAudioInput(StudioStore& store, const std::optional<std::string>& input) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET audio_input = ? WHERE id = 1", {input});
}

// The cuts are separate optionals, so one may be set without the other; a missing row reads as
// neither set.
FaceCuts faceCuts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn
        ->row("SELECT face_cut, face_cluster_cut FROM studio WHERE id = 1", {},
              [](const Statement& row) {
                  return FaceCuts{narrowed(row.optionalReal(0)), narrowed(row.optionalReal(1))};
              })
        .value_or(FaceCuts{});
}

// Both columns are written each time and an empty cut becomes null. To change one, read the pair
// with faceCuts first and pass the other back unchanged.
void setFaceCuts(StudioStore& store, const FaceCuts& cuts) {
    StudioStore::Guard conn = store.connection();
    std::vector<Value> values;
    values.push_back(widened(cuts.match));
    values.push_back(widened(cuts.grouping));
    conn->run("UPDATE studio SET face_cut = ?, face_cluster_cut = ? WHERE id = 1", values);
}

std::optional<std::string> facesCheckedModel(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::string>("SELECT faces_checked_model FROM studio WHERE id = 1");
}

// Takes a plain string, so unlike the audio input this cannot be set back to none here.
void setFacesCheckedModel(StudioStore& store, const std::string& model) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET faces_checked_model = ? WHERE id = 1", {model});
}

bool askedPacks(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<bool>("SELECT asked_packs FROM studio WHERE id = 1").value_or(false);
}

// Sets the flag one way only; marking it again changes nothing.
void markAskedPacks(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET asked_packs = 1 WHERE id = 1");
}

// Left optional so that a caller can tell a setting never made from one turned off.
std::optional<bool> stacksOnIndex(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<bool>("SELECT stacks_on_index FROM studio WHERE id = 1");
}

void setStacksOnIndex(StudioStore& store, bool on) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET stacks_on_index = ? WHERE id = 1", {on});
}

// On until turned off, unlike the other switches here that have a default.
bool prepNotice(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<bool>("SELECT prep_notice FROM studio WHERE id = 1").value_or(true);
}

void setPrepNotice(StudioStore& store, bool on) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET prep_notice = ? WHERE id = 1", {on});
}

// The pause is stored, so it outlasts the process that set it; without a stored value indexing is
// not paused.
bool indexingPaused(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->value<bool>("SELECT indexing_paused FROM studio WHERE id = 1").value_or(false);
}

void setIndexingPaused(StudioStore& store, bool paused) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET indexing_paused = ? WHERE id = 1", {paused});
}

} // namespace tarnix
