/*
 * Reads and writes the settings held in the studio row with id 1, plus the speech language that a
 * project may set for itself. Readers of a single value go through firstInt, firstText or
 * firstFlag, which return none for a missing row or a NULL, and then either pass that on or put a
 * default in its place. The setters are plain UPDATEs, so they change nothing when the row does
 * not exist. effectiveSpeechLanguage calls speechLanguage with mutex_ already held, so Lock must
 * let the same thread re-enter.
 */
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The first column of the first row; none for no row and for NULL alike.
std::optional<std::int64_t> firstInt(Connection& conn, const std::string& sql, const std::vector<Value>& values = {}) {
    Statement statement = conn.prepare(sql);
    statement.bind(values);
    if (!statement.step()) return std::nullopt;
    return statement.optionalInt64(0);
}

std::optional<std::string> firstText(Connection& conn, const std::string& sql, const std::vector<Value>& values = {}) {
    Statement statement = conn.prepare(sql);
    statement.bind(values);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

// Keeps three states apart: unset gives none, 0 gives false and any other number gives true.
std::optional<bool> firstFlag(Connection& conn, const std::string& sql) {
    const std::optional<std::int64_t> value = firstInt(conn, sql);
    if (!value) return std::nullopt;
    return *value != 0;
}

// Undoes widened. A double holds every 32-bit float value exactly, so a threshold written by
// setFaceCuts is not changed by the round trip.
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

bool StudioStore::facesEnabled() {
    Lock lock(mutex_);
    return firstFlag(conn_, "SELECT faces_enabled FROM studio WHERE id = 1").value_or(false);
}

void StudioStore::setFacesEnabled(bool enabled) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET faces_enabled = ? WHERE id = 1", {enabled});
}

std::optional<std::string> StudioStore::speechLanguage(std::optional<ProjectID> project) {
    Lock lock(mutex_);
    // A project without a language of its own gives none, as does an unknown project. The studio's
    // language is not tried here; effectiveSpeechLanguage does that.
    if (project) return firstText(conn_, "SELECT speech_language FROM project WHERE id = ?", {*project});
    return firstText(conn_, "SELECT speech_language FROM studio WHERE id = 1");
}

void StudioStore::setSpeechLanguage(const std::optional<std::string>& language, std::optional<ProjectID> project) {
    Lock lock(mutex_);
    if (project)
        conn_.run("UPDATE project SET speech_language = ? WHERE id = ?", {language, *project});
    else
        conn_.run("UPDATE studio SET speech_language = ? WHERE id = 1", {language});
}

std::string StudioStore::effectiveSpeechLanguage(ProjectID project) {
    Lock lock(mutex_);
    // A project's own "auto" counts as a choice: with "de" for the studio and "auto" for the
    // project the result is "auto", not "de".
    if (auto own = speechLanguage(project)) return *own;
    return speechLanguage().value_or("auto");
}

std::set<std::string> StudioStore::speechLanguagesInUse() {
    Lock lock(mutex_);
    // UNION already merges equal values from the studio and the projects. "auto" is skipped in the
    // loop, so a studio that uses nothing else gives an empty set.
    Statement statement = conn_.prepare(
        "SELECT speech_language FROM studio WHERE speech_language IS NOT NULL "
        "UNION SELECT speech_language FROM project WHERE speech_language IS NOT NULL");
    statement.bind({});
    std::set<std::string> languages;
    while (statement.step())
        if (statement.text(0) != "auto") languages.insert(statement.text(0));
    return languages;
}

std::optional<std::string> StudioStore::audioInput() {
    Lock lock(mutex_);
    return firstText(conn_, "SELECT audio_input FROM studio WHERE id = 1");
}

void StudioStore::setAudioInput(const std::optional<std::string>& input) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET audio_input = ? WHERE id = 1", {input});
}

StudioStore::FaceCuts StudioStore::faceCuts() {
    Lock lock(mutex_);
    Statement statement = conn_.prepare("SELECT face_cut, face_cluster_cut FROM studio WHERE id = 1");
    statement.bind({});
    // Without the studio row both cuts are unset, the same result as two NULL columns.
    if (!statement.step()) return {};
    return FaceCuts{narrowed(statement.optionalReal(0)), narrowed(statement.optionalReal(1))};
}

// Writes both columns each time, so a caller that changes one cut has to pass the present value of
// the other as well, or it is lost.
void StudioStore::setFaceCuts(const FaceCuts& cuts) {
    Lock lock(mutex_);
    std::vector<Value> values;
    values.push_back(widened(cuts.match));
    values.push_back(widened(cuts.grouping));
    conn_.run("UPDATE studio SET face_cut = ?, face_cluster_cut = ? WHERE id = 1", values);
}

std::optional<std::string> StudioStore::facesCheckedModel() {
    Lock lock(mutex_);
    return firstText(conn_, "SELECT faces_checked_model FROM studio WHERE id = 1");
}

void StudioStore::setFacesCheckedModel(const std::string& model) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET faces_checked_model = ? WHERE id = 1", {model});
}

bool StudioStore::askedPacks() {
    Lock lock(mutex_);
    return firstFlag(conn_, "SELECT asked_packs FROM studio WHERE id = 1").value_or(false);
}

// Works in one direction only: no method here sets asked_packs back to 0.
void StudioStore::markAskedPacks() {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET asked_packs = 1 WHERE id = 1");
}

// Passes on none while no choice is stored and leaves the default to the caller, unlike the other
// flags here.
std::optional<bool> StudioStore::stacksOnIndex() {
    Lock lock(mutex_);
    return firstFlag(conn_, "SELECT stacks_on_index FROM studio WHERE id = 1");
}

void StudioStore::setStacksOnIndex(bool on) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET stacks_on_index = ? WHERE id = 1", {on});
}

bool StudioStore::prepNotice() {
    Lock lock(mutex_);
    // The one flag here whose unset state reads as true.
    return firstFlag(conn_, "SELECT prep_notice FROM studio WHERE id = 1").value_or(true);
}

void StudioStore::setPrepNotice(bool on) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET prep_notice = ? WHERE id = 1", {on});
}

bool StudioStore::indexingPaused() {
    Lock lock(mutex_);
    return firstFlag(conn_, "SELECT indexing_paused FROM studio WHERE id = 1").value_or(false);
}

void StudioStore::setIndexingPaused(bool paused) {
    Lock lock(mutex_);
    conn_.run("UPDATE studio SET indexing_paused = ? WHERE id = 1", {paused});
}

} // namespace tarnix
