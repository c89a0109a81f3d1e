/*
 * Measures in seconds how far a hypothesis of who spoke when is from a reference, with speakers
 * matched by shared time, so the two lists may name them differently. RTTM text becomes Segment
 * values, and compute() turns both lists into one frame mask per speaker on a common grid. It
 * counts the scored frames each pair of speakers shares and hands that matrix to largestPairing,
 * which solves it as a least-cost assignment. A last pass over the frames charges missed, false
 * alarm and confused time. The functions share no state, and scores of several recordings can be
 * added before taking the rate.
 */
#include "core/people/diarization_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "domain/base/hashing.h"

namespace tarnix {

namespace {

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text's lines and each line's fields, split at Unicode line breaks and
// white space; empty lines are left out.
std::vector<std::vector<std::string>> fieldsOfLines(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields;
    // Byte offset where the current field began; empty while between fields, which is what makes a
    // run of white space end a field once.
    std::optional<std::size_t> fieldStart;
    auto endField = [&](std::size_t at) {
        if (fieldStart) fields.emplace_back(text.substr(*fieldStart, at - *fieldStart));
        fieldStart.reset();
    };
    // The clear after the move matters: a moved-from vector is valid but its content is
    // unspecified.
    auto endLine = [&] {
        if (!fields.empty()) lines.push_back(std::move(fields));
        fields.clear();
    };
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t begin = at;
        UChar32 c = 0;
        // U8_NEXT moves `at` past the character, so `begin` keeps the offset where a field must
        // stop. Ill-formed bytes give a negative c and stay part of a field.
        U8_NEXT(text.data(), at, length, c);
        if (c >= 0 && isLineBreak(c)) {
            endField(static_cast<std::size_t>(begin));
            endLine();
        } else if (c >= 0 && u_isUWhiteSpace(c)) {
            endField(static_cast<std::size_t>(begin));
        } else if (!fieldStart) {
            fieldStart = static_cast<std::size_t>(begin);
        }
    }
    // Text that does not end in a line break still has its last field and line open here.
    endField(text.size());
    endLine();
    return lines;
}

std::optional<double> number(const std::string& field) {
    double value = 0;
    // from_chars ignores the locale, and the end check demands the whole field: "1.5" reads,
    // "1.5s" does not.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The grid frame nearest a time, held to 0 … frames.
std::size_t frameAt(double time, double start, double step, std::size_t frames) {
    // With start 1 and step 0.1, time 1.26 gives 2.6 and so frame 3.
    const double index = std::round((time - start) / step);
    // Written as a negation so that NaN also lands on 0. Both bounds are settled before the cast,
    // since converting a double outside the integer's range is undefined.
    if (!(index > 0)) return 0;
    return index >= static_cast<double>(frames) ? frames : static_cast<std::size_t>(index);
}

using Masks = std::vector<std::vector<std::uint8_t>>;

// Per distinct speaker name, in ascending name order, the frames it speaks in.
Masks masks(const std::vector<DiarizationScore::Segment>& segments, double start, double step, std::size_t frames) {
    // Segments of one speaker share a mask, so where they overlap the time counts once.
    std::map<std::string, std::vector<std::uint8_t>> byName;
    for (const auto& segment : segments) {
        auto& mask = byName.try_emplace(segment.speaker, frames, 0).first->second;
        const std::size_t from = frameAt(segment.start, start, step, frames);
        const std::size_t to = frameAt(segment.end, start, step, frames);
        // The end frame is left out, so adjoining segments do not share a frame, and a segment
        // whose ends round to the same frame marks nothing.
        for (std::size_t i = from; i < to; ++i) mask[i] = 1;
    }
    Masks result;
    for (auto& [name, mask] : byName) result.push_back(std::move(mask));
    return result;
}

// The least-cost assignment of a square matrix (the Hungarian method):
// for every row its column.
std::vector<std::size_t> leastCostAssignment(const std::vector<std::vector<double>>& cost) {
    const std::size_t n = cost.size();
    const double infinity = std::numeric_limits<double>::infinity();
    // Rows and columns count from 1 here. u and v are the row and column potentials, p[j] is the
    // row holding column j (0 when free), and wayIndex[j] is the column before j on the cheapest
    // path found. Column 0 is a pretend one that holds the row being placed.
    std::vector<double> u(n + 1, 0), v(n + 1, 0);
    std::vector<std::size_t> p(n + 1, 0), wayIndex(n + 1, 0);
    // Each pass places one more row; rows placed before stay placed but may move to another
    // column.
    for (std::size_t i = 1; i <= n; ++i) {
        p[0] = i;
        std::size_t j0 = 0;
        std::vector<double> least(n + 1, infinity);
        std::vector<bool> used(n + 1, false);
        // Visits the nearest unvisited column by reduced cost, continuing from the row that holds
        // it, until a free column is reached.
        do {
            used[j0] = true;
            const std::size_t i0 = p[j0];
            double delta = infinity;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (used[j]) continue;
                const double reduced = cost[i0 - 1][j - 1] - u[i0] - v[j];
                if (reduced < least[j]) {
                    least[j] = reduced;
                    wayIndex[j] = j0;
                }
                if (least[j] < delta) {
                    delta = least[j];
                    j1 = j;
                }
            }
            // Shifting the potentials by delta keeps matched pairs at reduced cost zero and brings
            // the next column to zero too; the distances of unvisited columns shrink by the same
            // amount.
            for (std::size_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks back from the free column to column 0, handing each column the row of the one
        // before it, so the new row gets a place.
        do {
            const std::size_t j1 = wayIndex[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<std::size_t> column(n, 0);
    for (std::size_t j = 1; j <= n; ++j)
        if (p[j] != 0) column[p[j] - 1] = j - 1;
    return column;
}

} // namespace

std::vector<DiarizationScore::Segment> DiarizationScore::segments(std::string_view text) {
    std::vector<Segment> result;
    for (const auto& fields : fieldsOfLines(text)) {
        // Fields count from 0: onset is 3, duration 4, speaker 7. "SPEAKER rec 1 2.5 1.0 x x spk1"
        // gives spk1 from 2.5 to 3.5.
        if (fields.size() < 8 || fields[0] != "SPEAKER") continue;
        const auto onset = number(fields[3]);
        const auto duration = number(fields[4]);
        if (!onset || !duration) continue;
        result.push_back({*onset, *onset + *duration, fields[7]});
    }
    return result;
}

// Taking the largest cell first can lose: for rows {5,4} and {4,0} it totals 5, while the costs
// {0,1} and {1,5} lead to the crosswise pairing with 4 + 4 = 8.
std::vector<std::optional<std::size_t>> largestPairing(const std::vector<std::vector<double>>& overlap) {
    const std::size_t rows = overlap.size();
    const std::size_t columns = rows == 0 ? 0 : overlap.front().size();
    const std::size_t side = std::max(rows, columns);
    double largest = 0;
    for (const auto& row : overlap)
        for (double value : row) largest = std::max(largest, value);
    // The solver needs a square matrix. Padding cells cost the same as no overlap, so they do not
    // sway the choice between real pairs.
    std::vector<std::vector<double>> cost(side, std::vector<double>(side, largest));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) cost[r][c] = largest - overlap[r][c];
    std::vector<std::optional<std::size_t>> pairing(rows);
    if (side == 0) return pairing;
    const std::vector<std::size_t> column = leastCostAssignment(cost);
    // The column test comes first because a padded column lies beyond the end of the overlap row.
    for (std::size_t r = 0; r < rows; ++r)
        if (column[r] < columns && overlap[r][column[r]] > 0) pairing[r] = column[r];
    return pairing;
}

DiarizationScore DiarizationScore::compute(const std::vector<Segment>& reference,
                                           const std::vector<Segment>& hypothesis, std::optional<Span> span,
                                           double collar, double step) {
    if (!span) {
        if (reference.empty()) return {};
        span = Span{reference.front().start, reference.front().end};
        for (const Segment& segment : reference) {
            span->start = std::min(span->start, segment.start);
            span->end = std::max(span->end, segment.end);
        }
    }
    if (span->end <= span->start) return {};
    const double start = span->start;
    // Rounded up so that a partial last step gets a frame: 1.05 seconds at step 0.1 gives 11.
    const auto frames = static_cast<std::size_t>(std::ceil((span->end - start) / step));
    const Masks referenceMasks = masks(reference, start, step, frames);
    const Masks hypothesisMasks = masks(hypothesis, start, step, frames);

    std::vector<std::uint8_t> scored(frames, 1);
    // With start 0, step 0.01 and collar 0.25, a reference boundary at 2 seconds takes out frames
    // 175 to 224.
    if (collar > 0) {
        for (const Segment& segment : reference)
            for (double t : {segment.start, segment.end}) {
                const std::size_t from = frameAt(t - collar, start, step, frames);
                const std::size_t to = frameAt(t + collar, start, step, frames);
                for (std::size_t i = from; i < to; ++i) scored[i] = 0;
            }
    }

    // Counted in frames, not seconds, as the pairing depends on relative size alone. Frames inside
    // a collar do not influence it.
    std::vector<std::vector<double>> overlap(referenceMasks.size(), std::vector<double>(hypothesisMasks.size(), 0));
    for (std::size_t r = 0; r < referenceMasks.size(); ++r)
        for (std::size_t h = 0; h < hypothesisMasks.size(); ++h)
            for (std::size_t i = 0; i < frames; ++i)
                if (scored[i] && referenceMasks[r][i] && hypothesisMasks[h][i]) overlap[r][h] += 1;
    const std::vector<std::optional<std::size_t>> pairing = largestPairing(overlap);

    DiarizationScore score;
    for (std::size_t i = 0; i < frames; ++i) {
        if (!scored[i]) continue;
        // With two reference speakers active and one unpaired speaker heard, the frame adds two
        // steps of speech, one missed and one confused.
        std::int64_t active = 0, heard = 0, paired = 0;
        for (std::size_t r = 0; r < referenceMasks.size(); ++r) {
            if (!referenceMasks[r][i]) continue;
            ++active;
            if (pairing[r] && hypothesisMasks[*pairing[r]][i]) ++paired;
        }
        for (const auto& mask : hypothesisMasks) heard += mask[i];
        score.speech += step * static_cast<double>(active);
        score.missed += step * static_cast<double>(std::max<std::int64_t>(0, active - heard));
        score.falseAlarm += step * static_cast<double>(std::max<std::int64_t>(0, heard - active));
        // Cannot go below zero: the pairing is one-to-one, so paired exceeds neither active nor
        // heard.
        score.confusion += step * static_cast<double>(std::min(active, heard) - paired);
    }
    return score;
}

double DiarizationScore::errorRate() const {
    // The rate can exceed 1, because false alarms are not bounded by the reference speech.
    if (!(speech > 0)) return 0;
    return (missed + falseAlarm + confusion) / speech;
}

// Adding times weights recordings by their speech: 1 second wrong of 10 and 18 of 90 give 0.19,
// not the mean rate 0.15.
DiarizationScore DiarizationScore::operator+(const DiarizationScore& other) const {
    return {speech + other.speech, missed + other.missed, falseAlarm + other.falseAlarm, confusion + other.confusion};
}

} // namespace tarnix

namespace {

// 0.0 and -0.0 compare equal, so they must hash alike.
std::size_t hashOf(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

} // namespace

std::size_t std::hash<tarnix::DiarizationScore>::operator()(const tarnix::DiarizationScore& score) const noexcept {
    std::size_t seed = 0;
    for (double value : {score.speech, score.missed, score.falseAlarm, score.confusion})
        tarnix::hashCombine(seed, hashOf(value));
    return seed;
}

std::size_t std::hash<tarnix::DiarizationScore::Segment>::operator()(
    const tarnix::DiarizationScore::Segment& segment) const noexcept {
    std::size_t seed = 0;
    tarnix::hashCombine(seed, hashOf(segment.start));
    tarnix::hashCombine(seed, hashOf(segment.end));
    tarnix::hashCombine(seed, std::hash<std::string>{}(segment.speaker));
    return seed;
}
