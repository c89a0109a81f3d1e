/*
 * Guesses which shots are unwanted and words the result for display. The guess runs in two passes
 * over the same traits: the first judges each video shot by its picture, against other shots of
 * its clip and of its look-alike group; the second searches the groups for takes whose words break
 * off where a longer, later take goes on. The second pass compares words exactly, so they must
 * have been through the normalising function here first. Both passes write to one map keyed by
 * shot index, which holds a single reason per shot.
 */
#include "domain/editorial/reject_suggestions.h"

#include <algorithm>
#include <unordered_map>

#include "domain/base/closed_set.h"
#include "domain/base/hashing.h"
#include "domain/base/json.h"
#include "domain/base/statistics.h"
#include "domain/base/text.h"

#include <nlohmann/json.hpp>

namespace tarnix {

std::string_view toText(RejectReason reason) {
    switch (reason) {
    case RejectReason::black:
        return "black";
    case RejectReason::accidental:
        return "accidental";
    case RejectReason::whip:
        return "whip";
    case RejectReason::soft:
        return "soft";
    case RejectReason::falseStart:
        return "false-start";
    }
    return "black";
}

std::optional<RejectReason> rejectReasonFromText(std::string_view text) { return caseFromText(allRejectReasons, text); }

std::string_view singularText(RejectReason reason) {
    switch (reason) {
    case RejectReason::black:
        return "black frame";
    case RejectReason::accidental:
        return "accidental recording";
    case RejectReason::whip:
        return "whip pan";
    case RejectReason::soft:
        return "out of focus";
    case RejectReason::falseStart:
        return "false start";
    }
    return "black frame";
}

void to_json(nlohmann::json& json, RejectReason reason) { json = std::string(toText(reason)); }

void from_json(const nlohmann::json& json, RejectReason& reason) {
    // A value that is not a string takes the same path as an unknown word, so both end in
    // DecodingError and leave reason untouched.
    const auto parsed = json.is_string() ? rejectReasonFromText(json.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) throw DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    reason = *parsed;
}

std::string Suggestion::reasonText(std::int64_t count, RejectReason reason) {
    const std::string singular(singularText(reason));
    // "out of focus" reads the same for any count.
    if (count == 1 || reason == RejectReason::soft) return singular;
    return singular + "s";
}

namespace RejectSuggestions {
namespace {

// The present sharpness values of the listed shots other than the one asked about.
std::vector<double> sharpnessOfOthers(const std::vector<RejectTraits>& traits, const std::vector<std::size_t>& shots,
                                      std::size_t self) {
    std::vector<double> values;
    for (std::size_t other : shots)
        if (other != self && traits[other].sharpness) values.push_back(*traits[other].sharpness);
    return values;
}

// The first test that matches wins, so a dark, blurred shot is black even if it would also pass as
// soft. An absent measurement fails the tests that need it instead of counting as 0. The
// comparisons are strict: with the default cuts a clip of exactly 2.0 seconds is not accidental.
std::optional<RejectReason> pictureReason(const RejectTraits& t, const std::vector<double>& mates,
                                          const std::vector<double>& peers, const RejectCuts& k) {
    if (t.luma && t.sharpness && *t.luma < k.blackLuma && *t.sharpness < k.blackSharpness) return RejectReason::black;
    if (t.clipDuration > 0 && t.clipDuration < k.accidentalLength && !t.clipHasSpeech) return RejectReason::accidental;
    // Blur is judged against the rest of the clip: with a median of 0.10 among the mates, a whip
    // needs a sharpness below 0.6 * 0.10 = 0.06.
    const auto matesMedian = median(mates);
    if (t.range.duration() < k.whipLength && t.clipDuration >= k.whipClip && t.motion && *t.motion > k.whipMotion &&
        t.sharpness && matesMedian && *t.sharpness < k.whipSoftness * *matesMedian)
        return RejectReason::whip;
    if (!t.sharpness) return std::nullopt;
    std::optional<double> reference;
    // One clip mate is too little to set a reference, but one group peer is enough. The higher
    // median counts: mates at 0.08 and peers at 0.12 give 0.12, so a sharpness below 0.03 is soft.
    // A reference of 0.02 or less marks nothing, as the whole set-up is then low in detail.
    if (mates.size() >= 2) reference = matesMedian;
    if (const auto peersMedian = median(peers)) reference = std::max(reference.value_or(*peersMedian), *peersMedian);
    if (reference && *reference > k.softFloor && *t.sharpness < k.softRatio * *reference) return RejectReason::soft;
    return std::nullopt;
}

// A take that says the first words of a longer, later take of the same
// set-up and breaks off in the word where the other goes on.
bool isFalseStartOf(const RejectTraits& t, const RejectTraits& o) {
    // The words of t must not be empty, because its last word is read below. That word need only
    // be the beginning of its counterpart: "so we wan" is a false start of "so we want to go", and
    // so is "so we want".
    const std::size_t n = t.words.size();
    if (o.words.size() <= n || !(t.range.duration() < o.range.duration())) return false;
    if (!t.start || !o.start || !(*t.start < *o.start)) return false;
    if (!std::equal(t.words.begin(), t.words.end() - 1, o.words.begin())) return false;
    return o.words[n - 1].starts_with(t.words.back());
}

} // namespace

std::map<std::size_t, RejectReason> suggest(const std::vector<RejectTraits>& traits,
                                            const std::vector<std::vector<std::size_t>>& groups, const RejectCuts& k) {
    std::unordered_map<ClipID, std::vector<std::size_t>> byClip;
    for (std::size_t i = 0; i < traits.size(); ++i) byClip[traits[i].clip].push_back(i);
    // A shot listed in more than one group takes its picture peers from the last of them. Every
    // index in groups must be below traits.size().
    std::map<std::size_t, std::size_t> groupOf;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t member : groups[g]) groupOf[member] = g;

    std::map<std::size_t, RejectReason> reasons;
    for (std::size_t i = 0; i < traits.size(); ++i) {
        // Only the picture tests are limited to video; the pass over the groups below looks at
        // words whatever the kind.
        if (traits[i].kind != MediaKind::video) continue;
        const auto mates = sharpnessOfOthers(traits, byClip[traits[i].clip], i);
        const auto group = groupOf.find(i);
        const auto peers =
            group == groupOf.end() ? std::vector<double>{} : sharpnessOfOthers(traits, groups[group->second], i);
        if (const auto reason = pictureReason(traits[i], mates, peers, k)) reasons[i] = *reason;
    }
    for (const auto& group : groups) {
        if (group.size() < 2) continue;
        for (std::size_t member : group) {
            const RejectTraits& t = traits[member];
            // A reason from the picture pass stays. The test for no words matters when
            // falseStartWords is 0 or less, since isFalseStartOf needs a last word.
            if (reasons.contains(member) || static_cast<std::int64_t>(t.words.size()) < k.falseStartWords ||
                t.words.empty())
                continue;
            const bool falseStart = std::any_of(group.begin(), group.end(), [&](std::size_t other) {
                return other != member && isFalseStartOf(t, traits[other]);
            });
            if (falseStart) reasons[member] = RejectReason::falseStart;
        }
    }
    return reasons;
}

std::vector<std::string> words(const std::vector<std::string>& transcribed) {
    std::vector<std::string> normalized;
    for (const std::string& word : transcribed) {
        const std::string lower = lowercased(word);
        std::string_view trimmed = lower;
        // Trimming one kind of character can expose the other, so this repeats until nothing
        // changes: "( (yes) )" becomes "(yes)" and then "yes".
        for (std::string_view before; before != trimmed;) {
            before = trimmed;
            trimmed = trimmedSpacesAndTabs(trimmedPunctuation(trimmed));
        }
        if (!trimmed.empty()) normalized.emplace_back(trimmed);
    }
    return normalized;
}

std::string arrange(const std::vector<Suggestion>& suggestions) {
    std::vector<std::pair<RejectReason, std::int64_t>> counts;
    for (RejectReason reason : allRejectReasons) {
        const auto count = std::count_if(suggestions.begin(), suggestions.end(),
                                         [&](const Suggestion& suggestion) { return suggestion.reason == reason; });
        if (count > 0) counts.emplace_back(reason, count);
    }
    // The counts were gathered in the order of allRejectReasons, and the stable sort keeps that
    // order among equal counts: 2 soft, 2 black and 3 whip come out as whip, black, soft.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string line;
    for (const auto& [reason, count] : counts) {
        if (!line.empty()) line += partSeparator;
        line += std::to_string(count) + " " + Suggestion::reasonText(count, reason);
    }
    return line;
}

} // namespace RejectSuggestions

} // namespace tarnix

// Folds in the same three members that equality compares, so a member added to Suggestion can be
// left out here without breaking lookups, but not the other way round.
std::size_t std::hash<tarnix::Suggestion>::operator()(const tarnix::Suggestion& suggestion) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<Shot>{}(suggestion.shot);
    hashCombine(seed, std::hash<Clip>{}(suggestion.clip));
    hashCombine(seed, static_cast<std::size_t>(suggestion.reason));
    return seed;
}
