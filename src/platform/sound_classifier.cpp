/*
 * Cuts PCM audio into short overlapping frames, measures the level and spectral flatness of each,
 * and judges 1.5-second windows of them by fixed thresholds. classify runs that path, framesOf
 * once and classifyWindow for each window. windowEvents then turns a window's classifications into
 * labelled events, and mergedEvents joins those of neighbouring windows into longer ones. No audio
 * data is kept between calls; FFTW's planner is used under a shared lock.
 */
#include "platform/sound_classifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <mutex>
#include <numeric>
#include <utility>

#include <fftw3.h>

#include "domain/numeric/fft_planning.h"

namespace tarnix {

namespace {

// Frames of about 32 ms, 10 ms apart: short enough to see the pauses
// between syllables.
constexpr double frameLengthSeconds = 0.032;
constexpr double frameHopSeconds = 0.01;
constexpr double floorDecibels = -100;

struct Frame {
    double decibels = floorDecibels; // power of the frame
    double flatness = 1; // of the spectrum between 100 Hz and 4 kHz: 0 tonal, 1 noise
};

// A mean square of 1 is 0 dB, 0.01 is -20 dB. Zero has no finite logarithm, so it gets the floor.
double decibelsOf(double meanSquare) {
    return meanSquare > 0 ? std::max(10 * std::log10(meanSquare), floorDecibels) : floorDecibels;
}

// At 16 kHz a frame is 512 samples and the hop 160, so 24,000 samples (1.5 s) give 147 frames.
// Only full frames are read: audio shorter than one gives an empty list.
std::vector<Frame> framesOf(const PCMAudio& audio) {
    const double rate = static_cast<double>(std::max<std::int64_t>(audio.sampleRate, 1));
    const int length = std::max(16, static_cast<int>(std::lround(frameLengthSeconds * rate)));
    const auto hop = static_cast<std::size_t>(std::max(1L, std::lround(frameHopSeconds * rate)));
    std::vector<Frame> frames;
    if (audio.samples.size() < static_cast<std::size_t>(length)) return frames;

    std::vector<float> input(static_cast<std::size_t>(length));
    std::vector<std::complex<float>> output(static_cast<std::size_t>(length / 2 + 1));
    fftwf_plan plan;
    {
        // FFTW's planner is not thread-safe, but executing a finished plan is, so only planning
        // and destroying take the lock. The plan is bound to the memory of input and output, which
        // must not be reallocated while it lives.
        std::lock_guard lock(fftPlanning());
        plan =
            fftwf_plan_dft_r2c_1d(length, input.data(), reinterpret_cast<fftwf_complex*>(output.data()), FFTW_ESTIMATE);
    }
    std::vector<float> window(input.size());
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / (length - 1)));
    const auto bin = [&](double hertz) { return static_cast<std::size_t>(hertz * length / rate); };
    // Bin 0, the constant offset, is left out. At 16 kHz the band is bins 3 to 128: 100 * 512 /
    // 16000 = 3.2, cut to 3.
    const std::size_t low = std::max<std::size_t>(1, bin(100));
    const std::size_t high = std::min(output.size() - 1, bin(4000));

    for (std::size_t start = 0; start + input.size() <= audio.samples.size(); start += hop) {
        double sum = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            const float sample = audio.samples[start + i];
            // The level comes from the unwindowed sample, since the window would lower it.
            sum += static_cast<double>(sample) * sample;
            input[i] = sample * window[i];
        }
        fftwf_execute(plan);
        Frame frame{decibelsOf(sum / static_cast<double>(input.size())), 1};
        if (high > low) {
            double logSum = 0, linearSum = 0;
            for (std::size_t k = low; k <= high; ++k) {
                // The small addend keeps the logarithm finite; a frame of zeros ends with equal
                // powers and so flatness 1.
                const double power = static_cast<double>(std::norm(output[k])) + 1e-12;
                logSum += std::log(power);
                linearSum += power;
            }
            const auto bins = static_cast<double>(high - low + 1);
            // Geometric over arithmetic mean: powers 1 and 1 give 1, powers 1 and 100 give 10 /
            // 50.5, about 0.2.
            frame.flatness = std::exp(logSum / bins) / (linearSum / bins);
        }
        frames.push_back(frame);
    }
    std::lock_guard lock(fftPlanning());
    fftwf_destroy_plan(plan);
    return frames;
}

// Works on a copy because nth_element reorders it. The index is cut down to a whole number: 147
// values at 0.9 give index 131, so the result is a value from the list, not an interpolation.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return floorDecibels;
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// The rules. A voice rises and falls with its syllables and falls silent
// between words, with a harmonic spectrum while voiced; music holds steady
// tones; silence is below -50 dBFS throughout.
std::vector<SoundClassification> classifyWindow(const std::vector<Frame>& frames) {
    std::vector<double> decibels;
    for (const Frame& frame : frames) decibels.push_back(frame.decibels);
    const double loud = percentile(decibels, 0.9);
    // The score is about 0.6 just under -50 dB, 0.8 at -60 and 1 from -70 down.
    if (loud < -50) return {{"silence", clamp01(0.6 + (-50 - loud) / 50)}};

    std::vector<double> voicedFlatness;
    std::size_t pauses = 0;
    for (const Frame& frame : frames) {
        if (frame.decibels < loud - 20) ++pauses;
        // At least one frame passes, since loud is itself the level of a frame. With none, the
        // median below would be -100 and read as a pure tone.
        if (frame.decibels >= loud - 10) voicedFlatness.push_back(frame.flatness);
    }
    const double pauseShare = static_cast<double>(pauses) / static_cast<double>(frames.size());
    const double mean = std::accumulate(decibels.begin(), decibels.end(), 0.0) / static_cast<double>(decibels.size());
    double variance = 0;
    for (double value : decibels) variance += (value - mean) * (value - mean);
    const double spread = std::sqrt(variance / static_cast<double>(decibels.size()));
    const double flatness = percentile(voicedFlatness, 0.5);

    std::vector<SoundClassification> out;
    // Of 147 frames at least 5 must be pauses (0.03 * 147 = 4.4). Flatness 0.1 with a spread of 12
    // dB scores 0.5 + 0.3 + 0.15 = 0.95. The two rules split at a spread of 6, so a window gets
    // one label at most.
    if (flatness < 0.25 && spread >= 6 && pauseShare > 0.03 && pauseShare < 0.7)
        out.push_back({"speech", clamp01(0.5 + spread / 40 + (0.25 - flatness))});
    else if (flatness < 0.1 && spread < 6 && pauseShare <= 0.03)
        out.push_back({"music", clamp01(0.6 + (0.1 - flatness) * 3 + (6 - spread) / 30)});
    return out;
}

} // namespace

std::vector<ClassifiedWindow> SoundClassifier::classify(const PCMAudio& audio) {
    const std::vector<Frame> frames = framesOf(audio);
    const double duration = audio.duration();
    std::vector<ClassifiedWindow> windows;
    // A file shorter than a window is heard as one short window.
    for (double start = 0; start == 0 || start + windowSeconds <= duration + 1e-9; start += hopSeconds) {
        const double end = std::min(start + windowSeconds, duration);
        const auto first = static_cast<std::size_t>(std::lround(start / frameHopSeconds));
        const auto last = std::min(frames.size(), static_cast<std::size_t>(std::lround(end / frameHopSeconds)));
        // Audio too short for a frame ends here with no window, which also keeps classifyWindow
        // from dividing by zero frames.
        if (first >= last) break;
        const std::vector<Frame> inside(frames.begin() + static_cast<std::ptrdiff_t>(first),
                                        frames.begin() + static_cast<std::ptrdiff_t>(last));
        windows.push_back({{start, end}, classifyWindow(inside)});
    }
    return windows;
}

std::optional<std::string_view> soundLabel(std::string_view identifier) {
    // The size must match the entries: a larger one would leave empty pairs, which an empty
    // identifier would match.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 31> labels{{
        {"applause", "applause"},   {"cheering", "cheering"},     {"crowd", "crowd"},
        {"laughter", "laughter"},   {"music", "music"},           {"singing", "singing"},
        {"speech", "speech"},       {"clapping", "applause"},     {"church_bell", "bells"},
        {"bell", "bells"},          {"fireworks", "fireworks"},   {"dog", "dog"},
        {"bird", "birds"},          {"water", "water"},           {"rain", "rain"},
        {"wind", "wind"},           {"car_horn", "traffic"},      {"engine", "traffic"},
        {"silence", "silence"},     {"glass_clink", "toast"},     {"cutlery", "dining"},
        {"baby_crying", "baby"},    {"crying_sobbing", "crying"}, {"footsteps", "footsteps"},
        {"door", "door"},           {"piano", "piano"},           {"guitar", "guitar"},
        {"drum", "drums"},          {"violin_fiddle", "strings"}, {"chatter", "chatter"},
        {"whistling", "whistling"},
    }};
    for (const auto& [id, label] : labels)
        if (id == identifier) return label;
    return std::nullopt;
}

// Trusts the order it is given and does not sort; a rejected classification is not replaced by the
// fourth.
std::vector<SoundEvent> windowEvents(const ClassifiedWindow& window, ClipID clip) {
    std::vector<SoundEvent> events;
    const std::size_t count = std::min<std::size_t>(3, window.classifications.size());
    for (std::size_t i = 0; i < count; ++i) {
        const SoundClassification& classification = window.classifications[i];
        const std::optional<std::string_view> label = soundLabel(classification.identifier);
        if (classification.confidence >= 0.6 && label)
            events.push_back({clip, window.range, std::string(*label), classification.confidence});
    }
    return events;
}

// Speech at 0-1.5, 0.75-2.25 and 1.5-3 s becomes one event of 0-3 s with the highest confidence.
// Only the last merged event is compared, so another label sorted in between keeps two runs apart.
// The clip is not compared: pass one clip's events at a time.
std::vector<SoundEvent> mergedEvents(std::vector<SoundEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const SoundEvent& a, const SoundEvent& b) { return a.range.start < b.range.start; });
    std::vector<SoundEvent> merged;
    for (SoundEvent& event : events) {
        if (!merged.empty()) {
            SoundEvent& last = merged.back();
            if (last.label == event.label && event.range.start <= last.range.end + 0.1) {
                last.range.end = std::max(last.range.end, event.range.end);
                last.confidence = std::max(last.confidence, event.confidence);
                continue;
            }
        }
        merged.push_back(std::move(event));
    }
    return merged;
}

} // namespace tarnix
