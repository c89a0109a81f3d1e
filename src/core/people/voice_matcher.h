#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/people/person.h"
#include "domain/people/voice.h"

namespace tarnix {

struct ShotAttributes;
struct ShotSpan;
struct StoredTurn;

// Turns into voices: numbered voices shared by the local speakers of a
// project that sound alike, people's voices for the turns tied to them,
// automatic assignments from the turns users pinned, and the per-shot
// speaker attributes. Pure.
namespace VoiceMatcher {

// A turn is given to a person only above this profile score.
inline constexpr float assignThreshold = 0.65f;
// Largest distance between local speakers' centroids that still joins them
// into one voice; the diarizer's own default.
inline constexpr float clusterThreshold = 0.7045655f;
// Seconds a turn must overlap a shot to be heard there, unless half the
// shot is shorter.
inline constexpr double minimumOverlap = 0.3;

// Where a clip lies in the order of a project's local speakers.
struct Place {
    std::optional<Date> recordedAt;
    std::string path;
};
using Places = std::unordered_map<ClipID, Place>;
using People = std::unordered_map<PersonID, Person>;
// Per person, one unit vector for each local speaker users pinned to them.
using Profiles = std::vector<std::pair<PersonID, std::vector<std::vector<float>>>>;
using NamedVoices = std::unordered_map<ShotID, std::unordered_set<std::string>>;

// The voice of every turn it can place: a person's voice for a turn tied to
// a known person, else the numbered voice of its local speaker's cluster.
std::unordered_map<SpeakerTurnID, Voice> match(const std::vector<StoredTurn>& turns, const People& people,
                                               const Places& places, float threshold);

// In ascending person id.
Profiles pinnedProfiles(const std::vector<StoredTurn>& turns);

// The best person above the threshold for every turn no user pinned, in
// turn order; ties go to the smaller person id.
std::vector<std::pair<SpeakerTurnID, PersonID>> autoAssignments(const std::vector<StoredTurn>& turns,
                                                                const Profiles& profiles, float threshold);

// "speakers" and "speaker" of every shot of the finished clips; the keys of
// people's voices heard over a shot are added to `named`.
std::vector<ShotAttributes> shotSpeakers(const std::vector<StoredTurn>& turns,
                                         const std::unordered_map<SpeakerTurnID, Voice>& voices,
                                         const std::unordered_map<ClipID, std::vector<ShotSpan>>& spans,
                                         const std::unordered_set<ClipID>& finished, NamedVoices& named,
                                         double minimumOverlap);

} // namespace VoiceMatcher

// How the automatic assignment of turns performs at candidate thresholds,
// measured on turns whose speakers are known: some enrolled by name, the
// rest held out with their true names.
namespace VoiceCut {

struct Row {
    float cut = 0;
    double found = 0; // share of held-out turns of enrolled people given to the right one
    double wrong = 0; // share of the assignments made that named the wrong person
    std::int64_t assigned = 0;

    bool operator==(const Row&) const = default;
};

using Enrolment = std::map<std::string, std::vector<SpeakerTurnID>>;
using Labels = std::unordered_map<SpeakerTurnID, std::string>;

// The turns with the enrolled ones pinned to the number of their name (names
// numbered from 1 in text order) and every other one free; with the names.
std::pair<std::vector<StoredTurn>, std::map<std::int64_t, std::string>> labelledTurns(
    const std::vector<StoredTurn>& turns, const Enrolment& enrolment);
// One row per cut, in the order given.
std::vector<Row> rows(const std::vector<StoredTurn>& turns, const Labels& heldOut, const Enrolment& enrolment,
                      const std::vector<float>& cuts);
// The profile scores of held-out turns against their own person and against
// the others.
std::pair<std::vector<float>, std::vector<float>> scores(const std::vector<StoredTurn>& turns, const Labels& heldOut,
                                                         const Enrolment& enrolment);

} // namespace VoiceCut

} // namespace tarnix
