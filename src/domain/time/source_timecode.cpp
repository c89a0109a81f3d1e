/*
 * Converts between frame counts, HH:MM:SS:FF labels and seconds. Counts are the stored form: parse
 * and frame turn labels into counts, and the label functions turn them back, so both directions
 * must use the same rounded timebase and the same drop-frame arithmetic. Sample-counting timecodes
 * take their own branch in labelAt, which rescales them to sampleLabelRate first. Sums that could
 * leave 64 bits are made in 128 bits or checked, then reduced to one day before they are narrowed.
 */
#include "domain/time/source_timecode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// Kept within 1...maxRate, so that a timecode made without the rule (a
// rate of zero, or 2^60) still labels without dividing by zero.
std::int64_t roundedRate(std::int64_t rateNum, std::int64_t rateDen) {
    const double rate = static_cast<double>(rateNum) / static_cast<double>(rateDen);
    // The negated test also catches the NaN of 0/0. Above it, 30000/1001 rounds to 30, and the
    // infinity of a positive rate over 0 is cut to maxRate before the cast.
    if (!(rate >= 1)) return 1;
    return static_cast<std::int64_t>(std::round(std::min(rate, static_cast<double>(SourceTimecode::maxRate))));
}

// frame() with every product and sum checked, for typed text.
std::optional<std::int64_t> checkedFrame(std::int64_t h, std::int64_t m, std::int64_t s, std::int64_t f,
                                         std::int64_t tb, bool dropFrame) {
    std::int64_t minutes = 0, seconds = 0, frames = 0, skipped = 0;
    if (__builtin_mul_overflow(h, 60, &minutes) || __builtin_add_overflow(minutes, m, &minutes)) return std::nullopt;
    if (__builtin_mul_overflow(h, 3600, &seconds)) return std::nullopt;
    std::int64_t mins = 0;
    if (__builtin_mul_overflow(m, 60, &mins) || __builtin_add_overflow(seconds, mins, &seconds) ||
        __builtin_add_overflow(seconds, s, &seconds))
        return std::nullopt;
    if (__builtin_mul_overflow(seconds, tb, &frames) || __builtin_add_overflow(frames, f, &frames)) return std::nullopt;
    // Two labels a minute are skipped at 30 and four at 60. 00:01:00;02 at 30 counts 1802 labels
    // less 2 skipped, which is frame 1800.
    const std::int64_t d = dropFrame ? tb / 15 : 0;
    if (__builtin_mul_overflow(d, minutes - minutes / 10, &skipped) || __builtin_sub_overflow(frames, skipped, &frames))
        return std::nullopt;
    return frames;
}

// The frames of 24 hours of labels at a timebase within 1...maxRate.
std::int64_t framesPerDay(std::int64_t tb, bool dropFrame) {
    // A day has 144 blocks of ten minutes, each with nine minutes that skip labels: at 30 that is
    // 2592 off 2592000. The condition has to match the one in label, or the wrap at midnight would
    // shift.
    const std::int64_t skipped = dropFrame && tb >= 15 ? 144 * 9 * (tb / 15) : 0;
    return tb * 86400 - skipped;
}

} // namespace

// The flag is masked by the rate, so drop-frame asked for at 25/1 is stored as false.
SourceTimecode::SourceTimecode(std::int64_t startFrame, std::int64_t rateNum, std::int64_t rateDen, bool dropFrame,
                               Origin origin)
    : startFrame(startFrame), rateNum(rateNum), rateDen(rateDen), dropFrame(dropFrame && isNTSC(rateNum, rateDen)),
      origin(origin) {}

bool SourceTimecode::isNTSC(std::int64_t rateNum, std::int64_t rateDen) {
    // Compares the exact pair without reducing it, so 60000/2002 does not count.
    return rateDen == 1001 && (rateNum == 30000 || rateNum == 60000);
}

bool SourceTimecode::plausibleRate(std::int64_t rateNum, std::int64_t rateDen) {
    // Compares by division, since rateDen * maxRate could overflow. 1000/1 passes; 1000001/1000
    // has a remainder and does not.
    return rateDen >= 1 && rateNum >= rateDen &&
           (rateNum / rateDen < maxRate || (rateNum / rateDen == maxRate && rateNum % rateDen == 0));
}

bool SourceTimecode::plausibleSampleRate(std::int64_t rateNum, std::int64_t rateDen) {
    return rateDen == 1 && rateNum > maxRate && rateNum <= INT32_MAX;
}

double SourceTimecode::rate() const { return static_cast<double>(rateNum) / static_cast<double>(rateDen); }

std::int64_t SourceTimecode::nominal() const { return roundedRate(rateNum, rateDen); }

double SourceTimecode::startSeconds() const {
    return static_cast<double>(startFrame) * static_cast<double>(rateDen) / static_cast<double>(rateNum);
}

std::pair<std::int64_t, std::int64_t> SourceTimecode::rational(std::int64_t timebase, bool pulledDown) {
    if (pulledDown) return {timebase * 1000, 1001};
    return {timebase, 1};
}

std::int64_t SourceTimecode::frame(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames,
                                   std::int64_t timebase, bool dropFrame) {
    // Nothing is checked for overflow here, so the fields must already be in a sensible range;
    // typed text goes through checkedFrame instead.
    const std::int64_t totalMinutes = hours * 60 + minutes;
    const std::int64_t d = dropFrame ? timebase / 15 : 0;
    return (hours * 3600 + minutes * 60 + seconds) * timebase + frames - d * (totalMinutes - totalMinutes / 10);
}

std::string SourceTimecode::label(std::int64_t frame, std::int64_t timebase, bool dropFrame) {
    // Outside the range the products below could wrap to zero.
    const std::int64_t tb = std::clamp<std::int64_t>(timebase, 1, maxRate);
    // Labels wrap at 24 hours, so a day's frames are taken off first: the
    // drop-frame labels skipped below would carry a frame near the top of
    // the range past it.
    std::int64_t n = std::max<std::int64_t>(frame, 0) % framesPerDay(tb, dropFrame);
    if (dropFrame && tb >= 15) {
        // Puts the skipped labels back, the reverse of frame(). A block's first minute skips
        // nothing and so is d frames longer than the rest, hence the d taken off before dividing.
        // At 30, frame 1800 has q = 0 and r = 1800, so add = 2 * (1798 / 1798) = 2, and 1802
        // prints as 00:01:00;02; frame 1799 adds nothing and prints as 00:00:59;29.
        const std::int64_t d = tb / 15;
        const std::int64_t tenMinutes = tb * 600 - 9 * d;
        const std::int64_t q = n / tenMinutes;
        const std::int64_t r = n - q * tenMinutes;
        std::int64_t add = 9 * d * q;
        if (r > d) add += d * ((r - d) / (tb * 60 - d));
        n += add;
    }
    const long long hours = (n / (tb * 3600)) % 24;
    const long long minutes = (n / (tb * 60)) % 60;
    const long long seconds = (n / tb) % 60;
    const long long frames = n % tb;
    return format("%02lld:%02lld:%02lld%s%02lld", hours, minutes, seconds, dropFrame ? ";" : ":", frames);
}

std::string SourceTimecode::label(std::int64_t offset) const {
    const std::int64_t tb = timebase();
    // Within a day of frames, so that a start near the top of the range and
    // an offset cannot overflow.
    const __int128 frame = static_cast<__int128>(startFrame) + offset;
    // An offset reaching back before zero stays at the zero label instead of wrapping into the day
    // before.
    if (frame <= 0) return label(0, tb, dropFrame);
    return label(static_cast<std::int64_t>(frame % framesPerDay(tb, dropFrame)), tb, dropFrame);
}

std::string SourceTimecode::labelAt(double seconds) const {
    // A day at the highest sample rate is far inside the range; a later
    // time wraps with the labels anyway.
    const double t = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e7) : 0.0;
    const double perSecond = rate();
    // The small addition keeps a moment on a frame's edge from slipping into the frame before: a
    // product of 49.9999999 counts as 50.
    const auto counted =
        std::isfinite(perSecond) && perSecond > 0 ? static_cast<std::int64_t>(std::floor(t * perSecond + 0.000001)) : 0;
    if (!countsSamples()) return label(counted);
    const __int128 sample = std::max<__int128>(static_cast<__int128>(startFrame) + counted, 0);
    // One hour at 48000 is sample 172800000; times 25 over 48000 that is frame 90000, labelled
    // 01:00:00:00.
    const __int128 frame = sample * sampleLabelRate / rateNum;
    return label(static_cast<std::int64_t>(frame % framesPerDay(sampleLabelRate, false)), sampleLabelRate, false);
}

std::int64_t SourceTimecode::nearestFrame(std::int64_t otherNum, std::int64_t otherDen) const {
    if (rateNum < 1 || rateDen < 1 || otherNum < 1 || otherDen < 1) return 0;
    const __int128 over = static_cast<__int128>(std::max<std::int64_t>(startFrame, 0)) * rateDen * otherNum;
    const __int128 under = static_cast<__int128>(rateNum) * otherDen;
    // Adding half the divisor before an integer division rounds halves up without a double's loss:
    // frame 3 at 50/1 is 1.5 at 25/1 and gives 2. A result too large for 64 bits stays at
    // INT64_MAX.
    return static_cast<std::int64_t>(std::min<__int128>((2 * over + under) / (2 * under), INT64_MAX));
}

std::optional<SourceTimecode> SourceTimecode::parse(std::string_view text, std::int64_t rateNum, std::int64_t rateDen,
                                                    std::optional<bool> dropFrame) {
    std::vector<std::int64_t> fields;
    std::size_t pieceStart = 0;
    // Runs one step past the text so that its end closes the last field.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || std::string_view(":;.,").find(text[i]) != std::string_view::npos;
        if (!separator) continue;
        const std::string_view piece = text.substr(pieceStart, i - pieceStart);
        pieceStart = i + 1;
        // Empty pieces are skipped, so a doubled separator counts as one.
        if (piece.empty()) continue;
        const auto value = wholeNumberFromText(piece);
        if (!value) return std::nullopt;
        fields.push_back(*value);
    }
    if (fields.size() != 4 || !plausibleRate(rateNum, rateDen)) return std::nullopt;
    // A hint from the caller wins over the punctuation, and the rate has the last word over both.
    // A "." separates fields but does not ask for drop-frame.
    const bool decision = dropFrame.value_or(text.find_first_of(";,") != std::string_view::npos);
    const bool flag = decision && isNTSC(rateNum, rateDen);
    const std::int64_t tb = roundedRate(rateNum, rateDen);
    const std::int64_t h = fields[0], m = fields[1], s = fields[2], f = fields[3];
    if (m > 59 || s > 59 || f >= tb) return std::nullopt;
    // Hours have no upper limit but overflow: 25:00:00:00 is kept as its full count and wraps only
    // when labelled, as 01:00:00:00.
    const auto start = checkedFrame(h, m, s, f, tb, flag);
    if (!start) return std::nullopt;
    return SourceTimecode(*start, rateNum, rateDen, flag, Origin::container);
}

} // namespace tarnix

std::size_t std::hash<tarnix::SourceTimecode>::operator()(const tarnix::SourceTimecode& timecode) const noexcept {
    // Hashes the stored fields as operator== compares them, without reducing the rate: 25/1 and
    // 50/2 are different timecodes.
    std::size_t seed = std::hash<std::int64_t>{}(timecode.startFrame);
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(timecode.rateNum));
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(timecode.rateDen));
    tarnix::hashCombine(seed, std::hash<bool>{}(timecode.dropFrame));
    tarnix::hashCombine(seed, static_cast<std::size_t>(timecode.origin));
    return seed;
}
