/*
 * Turns stored speaker turns into voices by comparing their embeddings. Matching pools the turns
 * of each clip's local speaker, clusters the pools and numbers the clusters; shot attributes are
 * then built from the resulting voices. Automatic assignment is separate: profiles come from
 * user-pinned turns alone, and each free turn is scored against them. The measuring functions at
 * the end replay that same profile and assignment code on labelled turns, so a threshold is judged
 * by the code that will apply it. Nothing here touches the store; inputs are passed in and results
 * returned, apart from the set of named voices that is added to.
 */
#include "core/people/voice_matcher.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "core/indexing/diarizer.h"
#include "core/people/face_matching.h"
#include "domain/numeric/unit_vector.h"
#include "store/shot_text.h"
#include "store/speaker_turns.h"

namespace tarnix::VoiceMatcher {

namespace {

// A speaker number means something only within its clip, so speaker 0 of two clips is two locals
// until clustering joins them.
struct Local {
    ClipID clip;
    std::int64_t speaker = 0;

    bool operator==(const Local&) const = default;
};

struct LocalHash {
    std::size_t operator()(const Local& local) const noexcept {
        return std::hash<std::int64_t>{}(local.clip.raw) * 31 + std::hash<std::int64_t>{}(local.speaker);
    }
};

// The running sum of a local speaker's embeddings, weighted by turn length, and the earliest start
// among the turns that went into it.
struct Pooled {
    std::vector<float> sum;
    double first = 0;
};

// Earlier recording first, a dated clip before an undated one, then by
// path, then by id.
bool clipBefore(ClipID a, ClipID b, const Places& places) {
    // A clip missing from the places counts as undated with an empty path, so it sorts after dated
    // clips and ahead of undated ones that have a path.
    const auto placeOf = [&](ClipID clip) {
        const auto found = places.find(clip);
        return found == places.end() ? Place{} : found->second;
    };
    const Place first = placeOf(a), second = placeOf(b);
    if (first.recordedAt && second.recordedAt &&
        first.recordedAt->secondsSince1970 != second.recordedAt->secondsSince1970)
        return first.recordedAt->secondsSince1970 < second.recordedAt->secondsSince1970;
    if (first.recordedAt.has_value() != second.recordedAt.has_value()) return first.recordedAt.has_value();
    if (first.path != second.path) return first.path < second.path;
    return a.raw < b.raw;
}

std::unordered_set<SpeakerTurnID> enrolled(const VoiceCut::Enrolment& enrolment) {
    std::unordered_set<SpeakerTurnID> ids;
    for (const auto& [name, turns] : enrolment) ids.insert(turns.begin(), turns.end());
    return ids;
}

// The score is that of the closest profile vector, not an average, so a person pinned in several
// clips is found if one of them sounds alike. Vectors of another size are skipped; with none left
// the answer is -1, which cannot pass a positive threshold.
float profileScore(const std::vector<float>& vector, const std::vector<std::vector<float>>& profile) {
    float best = -1;
    for (const std::vector<float>& p : profile)
        if (p.size() == vector.size() && !p.empty()) best = std::max(best, similarity(p, vector));
    return best;
}

} // namespace

// Works in two passes. The first gives known people's turns their voice and pools the rest by
// local speaker; the second hands each remaining turn the numbered voice of its local speaker.
// Turns tied to a known person stay out of the pools and so do not shift the clusters.
std::unordered_map<SpeakerTurnID, Voice> match(const std::vector<StoredTurn>& turns, const People& people,
                                               const Places& places, float threshold) {
    std::unordered_map<SpeakerTurnID, Voice> voices;
    std::unordered_map<Local, Pooled, LocalHash> pooled;
    std::vector<Local> locals;
    for (const StoredTurn& stored : turns) {
        const SpeakerTurn& turn = stored.turn;
        if (turn.personID) {
            // A turn whose person is not in the map falls through and is clustered like a free
            // one.
            if (const auto person = people.find(*turn.personID); person != people.end()) {
                voices[turn.id] = Voice{person->second.key(), turn.personID, std::nullopt, person->second.name};
                continue;
            }
        }
        // A turn without an embedding adds nothing to the pool, but the second pass still places
        // it if another turn of the same local speaker had one.
        if (stored.embedding.empty()) continue;
        const Local local{turn.clipID, turn.speaker};
        // Longer turns count for more: one of 4 s weighs 4. The floor of 0.1 keeps a turn of zero
        // length from adding nothing and leaving an all-zero sum.
        const auto weight = static_cast<float>(std::max(turn.range.end - turn.range.start, 0.1));
        auto [at, added] = pooled.try_emplace(local);
        if (added) {
            at->second = {std::vector<float>(stored.embedding.size(), 0.0f), turn.range.start};
            locals.push_back(local);
        }
        Pooled& pool = at->second;
        // The first embedding fixes the size of the pool; one of another size cannot be added and
        // is skipped, and its start is not counted either.
        if (pool.sum.size() != stored.embedding.size()) continue;
        for (std::size_t i = 0; i < pool.sum.size(); ++i) pool.sum[i] += stored.embedding[i] * weight;
        pool.first = std::min(pool.first, turn.range.start);
    }
    // This order decides the voice numbers: the local speaker heard first in the earliest clip
    // becomes voice 1. It has to be settled before the vectors are built, because vectors, labels
    // and locals are matched by index.
    std::stable_sort(locals.begin(), locals.end(), [&](const Local& a, const Local& b) {
        if (a.clip != b.clip) return clipBefore(a.clip, b.clip, places);
        return pooled[a].first < pooled[b].first;
    });
    std::vector<std::vector<float>> vectors;
    for (const Local& local : locals) vectors.push_back(unitLength(pooled[local].sum));
    const std::vector<std::int64_t> labels =
        vectors.empty() ? std::vector<std::int64_t>{} : agglomerate(vectors, 1, threshold);
    std::unordered_map<std::int64_t, std::int64_t> numbers;
    std::unordered_map<Local, Voice, LocalHash> localVoices;
    for (std::size_t i = 0; i < locals.size(); ++i) {
        // Cluster labels are renumbered from 1 in order of first appearance. Labels 5, 2, 5 give
        // the numbers 1, 2, 1: the size is read before the insertion, and a label seen before
        // keeps its number.
        const auto [at, added] = numbers.try_emplace(labels[i], static_cast<std::int64_t>(numbers.size()) + 1);
        localVoices.emplace(locals[i], Voice::unnamed(at->second));
    }
    for (const StoredTurn& stored : turns) {
        if (voices.contains(stored.turn.id)) continue;
        const auto voice = localVoices.find(Local{stored.turn.clipID, stored.turn.speaker});
        // A local speaker none of whose free turns had an embedding has no voice, so those turns
        // are missing from the result.
        if (voice != localVoices.end()) voices.emplace(stored.turn.id, voice->second);
    }
    return voices;
}

// Only turns a user pinned to a person count, so automatic assignments never feed the profiles
// that produce them. Each embedding is brought to unit length before it is summed, which gives
// every turn the same say whatever its length, unlike the pools in match.
Profiles pinnedProfiles(const std::vector<StoredTurn>& turns) {
    // (clip, speaker, person) orders the places by clip id, then speaker.
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, std::vector<float>> places;
    for (const StoredTurn& stored : turns) {
        const SpeakerTurn& turn = stored.turn;
        if (turn.assignment != FaceAssignment::user || !turn.personID || stored.embedding.empty()) continue;
        const std::vector<float> unit = unitLength(stored.embedding);
        auto [at, added] = places.try_emplace({turn.clipID.raw, turn.speaker, turn.personID->raw}, unit);
        // A new entry already holds this vector, so adding it again would count it twice. A vector
        // of another size than the first is left out.
        if (added || at->second.size() != unit.size()) continue;
        for (std::size_t i = 0; i < unit.size(); ++i) at->second[i] += unit[i];
    }
    std::map<std::int64_t, std::vector<std::vector<float>>> byPerson;
    // Walking the ordered map keeps each person's vectors in clip and speaker order, and byPerson
    // puts the people in ascending id, which autoAssignments relies on to break ties.
    for (auto& [place, sum] : places) byPerson[std::get<2>(place)].push_back(unitLength(std::move(sum)));
    Profiles profiles;
    for (auto& [person, vectors] : byPerson) profiles.emplace_back(PersonID(person), std::move(vectors));
    return profiles;
}

std::vector<std::pair<SpeakerTurnID, PersonID>> autoAssignments(const std::vector<StoredTurn>& turns,
                                                                const Profiles& profiles, float threshold) {
    std::vector<std::pair<SpeakerTurnID, PersonID>> pairs;
    for (const StoredTurn& stored : turns) {
        if (stored.turn.assignment == FaceAssignment::user || stored.embedding.empty()) continue;
        const std::vector<float> unit = unitLength(stored.embedding);
        // The best score starts at the threshold and must be strictly beaten. At 0.65 a score of
        // exactly 0.65 assigns nobody, and if two people both score 0.70 the first in the profiles
        // keeps the turn.
        float best = threshold;
        std::optional<PersonID> chosen;
        for (const auto& [person, profile] : profiles) {
            const float score = profileScore(unit, profile);
            if (score > best) {
                best = score;
                chosen = person;
            }
        }
        if (chosen) pairs.emplace_back(stored.turn.id, *chosen);
    }
    return pairs;
}

std::vector<ShotAttributes> shotSpeakers(const std::vector<StoredTurn>& turns,
                                         const std::unordered_map<SpeakerTurnID, Voice>& voices,
                                         const std::unordered_map<ClipID, std::vector<ShotSpan>>& spans,
                                         const std::unordered_set<ClipID>& finished, NamedVoices& named,
                                         double minimumOverlap) {
    std::unordered_map<ClipID, std::vector<const StoredTurn*>> byClip;
    for (const StoredTurn& stored : turns) byClip[stored.turn.clipID].push_back(&stored);
    std::vector<ShotAttributes> rows;
    // Only finished clips get rows, so a shot of a clip still waiting for its speakers has no
    // value rather than a count of zero.
    for (ClipID clip : finished) {
        const auto shots = spans.find(clip);
        if (shots == spans.end()) continue;
        const auto clipTurns = byClip.find(clip);
        for (const ShotSpan& span : shots->second) {
            // With a minimum of 0.3 s, a shot of 2 s needs 0.3 s of overlap, while one of 0.4 s
            // needs only 0.2 s.
            const double required = std::min(span.range.duration() * 0.5, minimumOverlap);
            // A set, so a voice with several turns over the shot counts once and the joined text
            // comes in the same order every time. That matters to the sweep, which compares the
            // text with the stored one.
            std::set<std::string> keys;
            if (clipTurns != byClip.end())
                for (const StoredTurn* stored : clipTurns->second) {
                    const double overlap = span.range.overlap(stored->turn.range);
                    // The second test is needed for a shot of zero length, where the required
                    // overlap is 0 and every turn would otherwise pass.
                    if (overlap < required || !(overlap > 0)) continue;
                    const auto voice = voices.find(stored->turn.id);
                    if (voice == voices.end()) continue;
                    keys.insert(voice->second.key);
                    if (voice->second.personID) named[span.shot].insert(voice->second.key);
                }
            std::string joined;
            for (const std::string& key : keys) joined += (joined.empty() ? "" : ",") + key;
            // A shot where nobody is heard still gets its row, with a count of 0 and an empty
            // text.
            rows.push_back({span.shot, {{"speakers", static_cast<double>(keys.size())}}, {{"speaker", joined}}});
        }
    }
    return rows;
}

} // namespace tarnix::VoiceMatcher

namespace tarnix::VoiceCut {

// The person ids given out here are just the numbers of the names, not ids of people in the store.
// With the names "Ann" and "Bob", Ann's turns get 1 and Bob's 2. A turn listed under two names
// goes to the later one.
std::pair<std::vector<StoredTurn>, std::map<std::int64_t, std::string>> labelledTurns(
    const std::vector<StoredTurn>& turns, const Enrolment& enrolment) {
    std::map<std::int64_t, std::string> names;
    std::unordered_map<SpeakerTurnID, std::int64_t> numbers;
    for (const auto& [name, ids] : enrolment) {
        const auto number = static_cast<std::int64_t>(names.size()) + 1;
        names.emplace(number, name);
        for (SpeakerTurnID id : ids) numbers[id] = number;
    }
    std::vector<StoredTurn> labelled = turns;
    for (StoredTurn& stored : labelled) {
        const auto number = numbers.find(stored.turn.id);
        // Any person or assignment the turn came with is cleared first, so existing pins cannot
        // leak into the profiles being measured.
        stored.turn.personID.reset();
        stored.turn.assignment.reset();
        if (number == numbers.end()) continue;
        stored.turn.personID = PersonID(number->second);
        stored.turn.assignment = FaceAssignment::user;
    }
    return {std::move(labelled), std::move(names)};
}

// Profiles are built once from the enrolled turns and reused for each cut. Enrolled turns and
// those without a label are kept out of the test, since the first would be scored against
// themselves and the second cannot be judged.
std::vector<Row> rows(const std::vector<StoredTurn>& turns, const Labels& heldOut, const Enrolment& enrolment,
                      const std::vector<float>& cuts) {
    const auto [labelled, names] = labelledTurns(turns, enrolment);
    const VoiceMatcher::Profiles profiles = VoiceMatcher::pinnedProfiles(labelled);
    const std::unordered_set<SpeakerTurnID> enrolledIDs = VoiceMatcher::enrolled(enrolment);
    std::vector<StoredTurn> tests;
    std::int64_t eligible = 0;
    for (const StoredTurn& stored : labelled) {
        const auto label = heldOut.find(stored.turn.id);
        if (enrolledIDs.contains(stored.turn.id) || label == heldOut.end()) continue;
        tests.push_back(stored);
        // A held-out turn counts as eligible by its label alone, so one without an embedding,
        // which can never be assigned, still lowers the share found.
        if (enrolment.contains(label->second)) ++eligible;
    }
    std::vector<Row> result;
    for (float cut : cuts) {
        const auto pairs = VoiceMatcher::autoAssignments(tests, profiles, cut);
        std::int64_t right = 0;
        for (const auto& [turn, person] : pairs)
            if (names.at(person.raw) == heldOut.at(turn)) ++right;
        // With 16 eligible turns, 10 assignments and 8 of them right, found is 8/16 = 0.5 and
        // wrong is 2/10 = 0.2. Both shares are 0 when there is nothing to divide by.
        const auto made = static_cast<std::int64_t>(pairs.size());
        result.push_back({cut, eligible == 0 ? 0 : double(right) / double(eligible),
                          made == 0 ? 0 : double(made - right) / double(made), made});
    }
    return result;
}

// Each held-out turn with an embedding adds one score per profile. With profiles for three names,
// a turn labelled with one of them adds one score to the first list and two to the second; a turn
// of somebody without a profile adds only to the second.
std::pair<std::vector<float>, std::vector<float>> scores(const std::vector<StoredTurn>& turns, const Labels& heldOut,
                                                         const Enrolment& enrolment) {
    const auto [labelled, names] = labelledTurns(turns, enrolment);
    const VoiceMatcher::Profiles profiles = VoiceMatcher::pinnedProfiles(labelled);
    const std::unordered_set<SpeakerTurnID> enrolledIDs = VoiceMatcher::enrolled(enrolment);
    std::pair<std::vector<float>, std::vector<float>> result;
    for (const StoredTurn& stored : labelled) {
        const auto label = heldOut.find(stored.turn.id);
        if (enrolledIDs.contains(stored.turn.id) || stored.embedding.empty() || label == heldOut.end()) continue;
        const std::vector<float> unit = unitLength(stored.embedding);
        for (const auto& [person, profile] : profiles) {
            const float score = VoiceMatcher::profileScore(unit, profile);
            (names.at(person.raw) == label->second ? result.first : result.second).push_back(score);
        }
    }
    return result;
}

} // namespace tarnix::VoiceCut
