/*
 * Finds who speaks when in a clip's samples. Windows stepped over the clip are each segmented into
 * up to three local speakers, whose voices are embedded as vectors. A selection of those vectors
 * is clustered into centres, by variational Bayes when the analyzer has PLDA parameters and by
 * plain agglomeration otherwise, and each window's local speakers are then matched to the centres.
 * The windows vote on one frame grid over the clip, and the winning clusters' runs become turns,
 * which are merged, filtered by length, sorted by start and numbered by first appearance.
 */
#include "core/indexing/diarizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>

#include "domain/base/stopping.h"
#include "domain/numeric/lin_alg.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

constexpr double sampleRate = static_cast<double>(SpeakerSegmentation::sampleRate);
constexpr double frameStep = SpeakerSegmentation::frameStep;
// The centre of a segmentation frame, from its start.
constexpr double frameCentre = SpeakerSegmentation::frameDuration / 2;
// Has to stay 3: assign answers arrays of three, and diarize adds up exactly three flags to find
// lone speech.
constexpr std::int64_t localSpeakers = SpeakerSegmentation::speakersPerWindow;

bool allFinite(const std::vector<float>& vector) {
    return std::all_of(vector.begin(), vector.end(), [](float value) { return std::isfinite(value); });
}

// The window's feature rows with each column's mean over them removed. Rows
// past the clip's features read as zeros.
std::vector<float> windowFeatures(const std::vector<float>& features, std::int64_t firstRow, std::int64_t rows) {
    const std::int64_t bins = Fbank::bins;
    std::vector<float> slice(static_cast<std::size_t>(rows * bins), 0.0f);
    const std::int64_t available = static_cast<std::int64_t>(features.size()) / bins - firstRow;
    // Near the end fewer rows may be left than the window asks for: of 100 rows in all, a window
    // of 30 from row 80 copies 20 and keeps 10 rows of zeros.
    const std::int64_t copied = std::clamp<std::int64_t>(available, 0, rows);
    std::copy_n(features.begin() + firstRow * bins, copied * bins, slice.begin());
    for (std::int64_t b = 0; b < bins; ++b) {
        float sum = 0;
        for (std::int64_t r = 0; r < rows; ++r) sum += slice[r * bins + b];
        // The zero rows count in the mean too: a column with 3, 3 and one missing row has the mean
        // 2 and becomes 1, 1 and -2.
        const float mean = sum / static_cast<float>(rows);
        for (std::int64_t r = 0; r < rows; ++r) slice[r * bins + b] -= mean;
    }
    return slice;
}

// Each local speaker's cluster: the best pairs go first, a cluster to one
// speaker, and a speaker left over takes its best cluster even though it is
// taken.
std::array<std::optional<std::int64_t>, 3> assign(const Diarizer::Window& window,
                                                  const std::vector<std::vector<float>>& centroids) {
    struct Candidate {
        std::int64_t speaker;
        std::int64_t cluster;
        float product;
    };
    // A local speaker without a vector gives no pair, nor does a centre of another length, so a
    // speaker may end up with no cluster at all.
    std::vector<Candidate> candidates;
    for (std::int64_t j = 0; j < localSpeakers; ++j) {
        if (!window.vectors[j]) continue;
        for (std::int64_t c = 0; c < static_cast<std::int64_t>(centroids.size()); ++c)
            if (centroids[c].size() == window.vectors[j]->size())
                candidates.push_back({j, c, dot(*window.vectors[j], centroids[c])});
    }
    // Stable, so that equal products keep the order of local speaker and then cluster, and the
    // same input gives the same assignment.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.product > b.product; });
    std::array<std::optional<std::int64_t>, 3> clusters;
    std::vector<bool> used(centroids.size(), false);
    // If speaker 0 scores 0.9 and 0.2 against clusters 0 and 1, and speaker 1 scores 0.8 and 0.1,
    // speaker 0 takes cluster 0 and speaker 1 gets cluster 1 at 0.1, since two voices told apart
    // within one window are taken as different people while clusters last.
    for (const Candidate& candidate : candidates) {
        if (clusters[candidate.speaker] || used[candidate.cluster]) continue;
        clusters[candidate.speaker] = candidate.cluster;
        used[candidate.cluster] = true;
    }
    // Reached with more speakers than clusters. The pairs are still sorted best first, so the
    // first one met for a speaker is its best.
    for (const Candidate& candidate : candidates)
        if (!clusters[candidate.speaker]) clusters[candidate.speaker] = candidate.cluster;
    return clusters;
}

// Both lists are empty when there were no items or no dimensions to work with.
struct VariationalResult {
    std::vector<std::vector<double>> responsibilities; // items × speakers
    // The share of the items each speaker accounts for; the shares add up to 1. A speaker the
    // iteration has emptied ends near 0, which is how pldaCentroids knows to drop it.
    std::vector<double> priors;
};

// Variational Bayes over speakers in PLDA space, started from the initial
// labels.
VariationalResult variationalBayes(const std::vector<std::vector<float>>& x, const std::vector<std::int64_t>& labels,
                                   const std::vector<double>& phi, double fa, double fb) {
    const std::size_t items = x.size();
    const std::size_t dims = phi.size();
    if (items == 0 || dims == 0) return {};
    // Relies on labels running from 0 without gaps, as agglomerate gives them, one for each item.
    const std::size_t speakers = static_cast<std::size_t>(*std::max_element(labels.begin(), labels.end()) + 1);
    // Softens the hard labels so that an item can still change speaker: e^7 is about 1097, so with
    // two speakers an item starts at 0.9991 for its own label and 0.0009 for the other. The
    // denominator makes each item's row add up to 1.
    const double smoothing = std::exp(7.0);
    const double denominator = smoothing + static_cast<double>(speakers) - 1;
    std::vector<std::vector<double>> gamma(items, std::vector<double>(speakers, 1.0 / denominator));
    for (std::size_t i = 0; i < items; ++i) gamma[i][static_cast<std::size_t>(labels[i])] = smoothing / denominator;
    std::vector<double> pi(speakers, 1.0 / static_cast<double>(speakers));

    const double log2Pi = std::log(2 * std::numbers::pi);
    std::vector<std::vector<double>> rho(items, std::vector<double>(dims, 0.0));
    std::vector<double> g(items, 0.0);
    for (std::size_t i = 0; i < items; ++i) {
        double squares = 0;
        for (std::size_t d = 0; d < dims; ++d) {
            const double value = d < x[i].size() ? x[i][d] : 0.0;
            // Scaled once here, since the products with alpha below need the value times the root
            // of phi in each iteration.
            rho[i][d] = value * std::sqrt(phi[d]);
            squares += value * value;
        }
        // The item's log density under a standard normal. It is the same for all speakers, so it
        // leaves the responsibilities alone and matters only to the bound that decides when to
        // stop.
        g[i] = -0.5 * (squares + static_cast<double>(dims) * log2Pi);
    }

    const double ratio = fa / fb;
    std::optional<double> previous;
    std::vector<std::vector<double>> invL(speakers, std::vector<double>(dims));
    std::vector<std::vector<double>> alpha(speakers, std::vector<double>(dims));
    std::vector<std::vector<double>> logLikelihood(items, std::vector<double>(speakers));
    for (int iteration = 0; iteration < 20; ++iteration) {
        // First half of a step: each speaker's posterior variance (invL) and mean (alpha) in each
        // dimension, from the current responsibilities. A speaker with no weight falls back to the
        // prior, variance 1 and mean 0; more weight shrinks the variance.
        for (std::size_t k = 0; k < speakers; ++k) {
            double count = 0;
            for (std::size_t i = 0; i < items; ++i) count += gamma[i][k];
            for (std::size_t d = 0; d < dims; ++d) {
                invL[k][d] = 1.0 / (1.0 + ratio * count * phi[d]);
                double weighted = 0;
                for (std::size_t i = 0; i < items; ++i) weighted += gamma[i][k] * rho[i][d];
                alpha[k][d] = ratio * invL[k][d] * weighted;
            }
        }
        double elbo = 0;
        // Second half: how well each speaker explains each item, turned into new responsibilities.
        for (std::size_t i = 0; i < items; ++i) {
            for (std::size_t k = 0; k < speakers; ++k) {
                double fit = 0;
                double spread = 0;
                for (std::size_t d = 0; d < dims; ++d) {
                    fit += rho[i][d] * alpha[k][d];
                    spread += phi[d] * (invL[k][d] + alpha[k][d] * alpha[k][d]);
                }
                // The small constant keeps the logarithm finite once a speaker's prior has dropped
                // to zero.
                logLikelihood[i][k] = std::log(pi[k] + 1e-8) + fa * (fit - 0.5 * spread + g[i]);
            }
            // The largest value is taken out before exponentiating, so that very negative log
            // likelihoods do not all underflow to zero and leave a division by zero. For -1000 and
            // -1001 the sum is 1 + 0.368, and the responsibilities come to 0.731 and 0.269.
            const double top = *std::max_element(logLikelihood[i].begin(), logLikelihood[i].end());
            double sum = 0;
            for (double value : logLikelihood[i]) sum += std::exp(value - top);
            const double lambda = top + std::log(sum);
            for (std::size_t k = 0; k < speakers; ++k) gamma[i][k] = std::exp(logLikelihood[i][k] - lambda);
            elbo += lambda;
        }
        // The priors follow the responsibilities just computed, so a speaker that loses items gets
        // a lower prior in the next step and loses more; this is what prunes surplus speakers.
        double total = 0;
        for (std::size_t k = 0; k < speakers; ++k) {
            pi[k] = 0;
            for (std::size_t i = 0; i < items; ++i) pi[k] += gamma[i][k];
            total += pi[k];
        }
        for (double& prior : pi) prior /= total;
        // The speakers' part of the bound: it is zero for a speaker at the prior (variance 1, mean
        // 0) and negative the further its posterior moves from it, which sets the cost of keeping
        // a speaker against the fit it brings.
        double bound = 0;
        for (std::size_t k = 0; k < speakers; ++k)
            for (std::size_t d = 0; d < dims; ++d)
                bound += std::log(invL[k][d]) - invL[k][d] - alpha[k][d] * alpha[k][d] + 1;
        elbo += fb * 0.5 * bound;
        // A decrease stops it as well as a gain too small to matter.
        if (previous && elbo - *previous < 1e-4) break;
        previous = elbo;
    }
    // When the loop stops early, these already hold the last step's update.
    return {std::move(gamma), std::move(pi)};
}

} // namespace

Diarizer::Diarizer(std::shared_ptr<const SpeakerAnalyzer> analyzer, DiarizationOptions options)
    : analyzer(std::move(analyzer)), options(options) {}

// Turns class scores, laid out frame after frame, into a flag per frame and local speaker by
// taking the best class of each frame. On a tie the lower class wins. A frame with no usable
// score, because the scores end early or none is a number, is read as class 0.
std::vector<std::uint8_t> Diarizer::activity(const std::vector<float>& scores, std::int64_t frames,
                                             std::int64_t classes) {
    std::vector<std::uint8_t> active(static_cast<std::size_t>(frames * localSpeakers), 0);
    for (std::int64_t f = 0; f < frames; ++f) {
        std::optional<std::int64_t> best;
        float bestScore = 0;
        for (std::int64_t c = 0; c < classes; ++c) {
            const std::int64_t index = f * classes + c;
            if (index >= static_cast<std::int64_t>(scores.size())) break;
            const float score = scores[index];
            // A score that is not a number never wins, since no comparison
            // with it holds.
            if (best ? score > bestScore : !std::isnan(score)) {
                best = c;
                bestScore = score;
            }
        }
        // One class can stand for several speakers at once, so more than one flag may be set in a
        // frame.
        for (std::int64_t speaker : SpeakerSegmentation::activeSpeakers(best.value_or(0)))
            active[f * localSpeakers + speaker] = 1;
    }
    return active;
}

// Cuts the samples into windows, segments and embeds each, and leaves the clustering to turns.
// Clips under half a second give no turns. The stop token is looked at before each window, not
// during the clustering.
std::vector<DiarizedTurn> Diarizer::diarize(const std::vector<float>& samples, std::stop_token stop) const {
    const std::int64_t windowSamples = analyzer->windowSamples();
    const std::int64_t frames = analyzer->frames();
    const auto count = static_cast<std::int64_t>(samples.size());
    if (count < SpeakerSegmentation::sampleRate / 2 || frames < 1) return {};

    // The step is rounded to whole feature frames, because the features are computed once for the
    // whole clip and each window takes its slice by row number.
    const auto stepFrames =
        static_cast<std::int64_t>(std::round(options.step * sampleRate / static_cast<double>(Fbank::frameShift)));
    const std::int64_t stepSamples = std::max(Fbank::frameShift * stepFrames, Fbank::frameShift);
    // The division rounds up so that the last window reaches the clip's end: with windows of 100
    // samples, a step of 10 and 125 samples, (25 + 9) / 10 + 1 gives 4 windows, the last from 30
    // to 130.
    const std::int64_t windowCount =
        windowSamples >= count ? 1 : (count - windowSamples + stepSamples - 1) / stepSamples + 1;
    std::vector<float> padded = samples;
    // Never shorter than the samples, so this only adds silence: 125 samples become 130 in the
    // example above. Every window can then copy its full length.
    padded.resize(static_cast<std::size_t>(windowSamples + stepSamples * (windowCount - 1)), 0.0f);
    const std::vector<float> features = fbank.features(padded);
    const std::int64_t embeddingFrames = analyzer->embeddingFrames();

    std::vector<Window> windows;
    windows.reserve(static_cast<std::size_t>(windowCount));
    std::vector<float> windowSlice(static_cast<std::size_t>(windowSamples));
    for (std::int64_t i = 0; i < windowCount; ++i) {
        throwIfStopped(stop);
        Window window;
        window.start = stepSamples * i;
        std::copy_n(padded.begin() + window.start, windowSamples, windowSlice.begin());
        window.active = activity(analyzer->segment(windowSlice), frames, analyzer->classes());
        // Computed at the first speaker heard and shared by the window's others, so a silent
        // window costs no feature work.
        std::optional<std::vector<float>> windowFeats;
        for (std::int64_t j = 0; j < localSpeakers; ++j) {
            std::int64_t activeFrames = 0;
            std::vector<float> cleanWeights(static_cast<std::size_t>(frames), 0.0f);
            std::vector<float> activeWeights(static_cast<std::size_t>(frames), 0.0f);
            for (std::int64_t f = 0; f < frames; ++f) {
                const std::uint8_t* flags = window.active.data() + f * localSpeakers;
                if (!flags[j]) continue;
                ++activeFrames;
                activeWeights[f] = 1;
                // The flags are 0 or 1 and this speaker's is set, so a sum of 1 means nobody else
                // is heard in the frame.
                if (flags[0] + flags[1] + flags[2] == 1) {
                    ++window.clean[j];
                    cleanWeights[f] = 1;
                }
            }
            if (activeFrames == 0) continue;
            // Too little lone speech to embed on its own: use every frame
            // the speaker is heard in.
            const std::vector<float>& weights = window.clean[j] <= 9 ? activeWeights : cleanWeights;
            if (!windowFeats) windowFeats = windowFeatures(features, stepFrames * i, embeddingFrames);
            std::vector<float> embedding = analyzer->embedSpeaker(*windowFeats, weights);
            // The speaker keeps its activity flags but gets no vector: it still counts towards how
            // many people speak in a frame, while it joins no training set and votes for no
            // cluster.
            if (!allFinite(embedding)) continue;
            // The unit vector serves the comparisons by dot product, the raw one the PLDA
            // transform and its centres. The unit vector has to be made first, since the next line
            // moves the embedding away.
            window.vectors[j] = unitLength(embedding);
            window.raw[j] = std::move(embedding);
        }
        windows.push_back(std::move(window));
    }
    // Passes the clip's own length, not the padded one, so that no turn runs into the added
    // silence.
    return turns(windows, count);
}

// Picks the vectors the centres are made from. Speakers with enough lone speech are preferred; the
// rest are used as well only when fewer than two qualify. Speakers left out here still get a
// cluster later, through assign.
std::vector<Diarizer::Item> Diarizer::trainingSet(const std::vector<Window>& windows) const {
    std::vector<Item> all;
    std::vector<Item> preferred;
    for (const Window& window : windows) {
        const auto frames = static_cast<double>(window.active.size() / localSpeakers);
        // Rounded up: a ratio of 0.25 over 90 frames asks for 23 frames of lone speech, not 22.
        const auto wanted = static_cast<std::int64_t>(std::ceil(options.minActiveRatio * frames));
        for (std::int64_t j = 0; j < localSpeakers; ++j) {
            if (!window.vectors[j]) continue;
            Item item{*window.vectors[j], window.raw[j].value_or(*window.vectors[j])};
            // Copied before the next line moves the item into the full list.
            if (window.clean[j] >= wanted) preferred.push_back(item);
            all.push_back(std::move(item));
        }
    }
    std::vector<Item> items = preferred.size() >= 2 ? std::move(preferred) : std::move(all);
    // A limit of zero or less keeps nothing, and the clip then has no turns.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(options.trainingLimit, 0));
    if (items.size() <= limit) return items;
    std::vector<Item> kept;
    kept.reserve(limit);
    // Thins the items evenly over the clip instead of cutting off its end: 10 items with a limit
    // of 4 give a stride of 2.5 and keep items 0, 2, 5 and 7. The stride is above 1 here, so no
    // item is picked, and moved from, twice.
    const double stride = static_cast<double>(items.size()) / static_cast<double>(limit);
    for (std::size_t k = 0; k < limit; ++k)
        kept.push_back(std::move(items[static_cast<std::size_t>(stride * static_cast<double>(k))]));
    return kept;
}

// Clusters the unit vectors and answers the unit sum of each cluster's members. Needs at least one
// item, which turns checks before calling.
std::vector<std::vector<float>> Diarizer::centroids(const std::vector<Item>& items) const {
    // A group must hold about a tenth of the items to stand as a speaker, at least 1 and at most
    // the option's value: 40 items ask for 4, and 400 ask for 40 unless the option is lower.
    const auto minimum = std::min(
        options.minClusterSize,
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(0.1 * static_cast<double>(items.size())))));
    std::vector<std::vector<float>> vectors;
    vectors.reserve(items.size());
    for (const Item& item : items) vectors.push_back(item.vector);
    const std::vector<std::int64_t> labels = agglomerate(vectors, minimum, options.clusterThreshold);
    // The labels have no gaps, so the highest one plus 1 is the number of clusters and each sum
    // gets at least one vector.
    const std::int64_t clusters = *std::max_element(labels.begin(), labels.end()) + 1;
    std::vector<std::vector<float>> sums(static_cast<std::size_t>(clusters));
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        // A cluster's first vector sets the length of its sum; a later one of another length is
        // left out of it.
        std::vector<float>& sum = sums[static_cast<std::size_t>(labels[i])];
        if (sum.empty())
            sum.assign(vectors[i].size(), 0.0f);
        else if (sum.size() != vectors[i].size())
            continue;
        for (std::size_t d = 0; d < sum.size(); ++d) sum[d] += vectors[i][d];
    }
    for (std::vector<float>& sum : sums) sum = unitLength(std::move(sum));
    return sums;
}

// Starts from agglomeration on the unit vectors, refines the grouping by variational Bayes on the
// transformed raw ones, and answers a unit centre for each speaker that kept some weight. Needs at
// least one item.
std::vector<std::vector<float>> Diarizer::pldaCentroids(const std::vector<Item>& items, const SpeakerPLDA& plda) {
    std::vector<std::vector<float>> vectors;
    std::vector<std::vector<float>> x;
    for (const Item& item : items) {
        vectors.push_back(item.vector);
        x.push_back(plda.transform(item.raw));
    }
    // With a minimum size of 1 no group is dissolved for being small; surplus groups are left for
    // variationalBayes to empty.
    const std::vector<std::int64_t> labels = agglomerate(vectors, 1, plda.threshold);
    const std::vector<double> phi(plda.psi.begin(), plda.psi.end());
    const VariationalResult result = variationalBayes(x, labels, phi, plda.fa, plda.fb);

    std::vector<std::vector<float>> centroids;
    const std::size_t length = items.front().raw.size();
    for (std::size_t k = 0; k < result.priors.size(); ++k) {
        // Written as a negation so that a prior that is not a number is dropped as well.
        if (!(result.priors[k] > 1e-7)) continue;
        // The centre is a weighted sum of raw embeddings, so that it can be compared with the
        // windows' vectors, which are not in PLDA space. The weights need no normalizing, since
        // only the direction is kept.
        std::vector<double> sum(length, 0.0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const double weight = result.responsibilities[i][k];
            if (items[i].raw.size() != length || !(weight > 0)) continue;
            for (std::size_t d = 0; d < length; ++d) sum[d] += weight * items[i].raw[d];
        }
        centroids.push_back(unitLength(std::vector<float>(sum.begin(), sum.end())));
    }
    // No speaker is left when, for example, psi is empty and no iteration ran. The clip is then
    // taken as one speaker, centred on the sum of all unit vectors.
    if (!centroids.empty()) return centroids;
    std::vector<float> all(items.front().vector.size(), 0.0f);
    for (const Item& item : items)
        for (std::size_t d = 0; d < std::min(all.size(), item.vector.size()); ++d) all[d] += item.vector[d];
    return {unitLength(std::move(all))};
}

// Joins turns of one cluster separated by no more than mergeGap, drops what is still shorter than
// minTurn, and answers the rest by start time, the order numbered relies on. Turns of different
// clusters may overlap and are never joined.
std::vector<Diarizer::Turn> Diarizer::mergeTurns(std::vector<Turn> turns) const {
    // With each cluster's turns together and in order of start, comparing a turn with the last
    // merged one is enough.
    std::stable_sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) {
        return a.cluster != b.cluster ? a.cluster < b.cluster : a.start < b.start;
    });
    std::vector<Turn> merged;
    for (const Turn& turn : turns) {
        if (!merged.empty() && merged.back().cluster == turn.cluster &&
            turn.start - merged.back().end <= options.mergeGap) {
            // The larger end is kept, since a turn may lie wholly inside the one before it.
            merged.back().end = std::max(merged.back().end, turn.end);
            continue;
        }
        merged.push_back(turn);
    }
    // Only after merging, so that short fragments can add up: with a gap of 0.5 s and a minimum of
    // 0.3 s, turns at 0 to 0.2 and 0.4 to 0.6 are kept as one of 0.6 s, though each alone would be
    // dropped.
    std::erase_if(merged, [&](const Turn& turn) { return turn.end - turn.start < options.minTurn; });
    std::stable_sort(merged.begin(), merged.end(), [](const Turn& a, const Turn& b) { return a.start < b.start; });
    return merged;
}

namespace {

// Each window's local speakers' clusters.
using Assignments = std::vector<std::array<std::optional<std::int64_t>, 3>>;

// The clip's frame grid after every window has voted: per frame, how many
// windows cover it, how many local speakers they hear, and per cluster how
// many of those were assigned to it (frame after frame, cluster within).
struct Votes {
    std::int64_t frames = 0;
    std::int64_t clusters = 0;
    std::vector<float> activation;
    std::vector<float> speakers;
    std::vector<float> coverage;
};

// Lays each window's activity over the clip's grid and counts. The assignments run parallel to the
// windows, one entry for each.
Votes vote(const std::vector<Diarizer::Window>& windows, const Assignments& assigned, std::int64_t gridFrames,
           std::int64_t clusters) {
    Votes votes{gridFrames, clusters, std::vector<float>(static_cast<std::size_t>(gridFrames * clusters), 0.0f),
                std::vector<float>(static_cast<std::size_t>(gridFrames), 0.0f),
                std::vector<float>(static_cast<std::size_t>(gridFrames), 0.0f)};
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const Diarizer::Window& window = windows[w];
        // The window's start in grid frames, to the nearest: were the frame step 0.02 s, a window
        // starting at 1 s would begin at frame 50.
        const auto first =
            static_cast<std::int64_t>(std::round(static_cast<double>(window.start) / sampleRate / frameStep));
        const auto frames = static_cast<std::int64_t>(window.active.size()) / localSpeakers;
        for (std::int64_t l = 0; l < frames; ++l) {
            const std::int64_t g = first + l;
            // The last window can reach past the clip into the padding, which the grid does not
            // cover.
            if (g >= gridFrames) break;
            votes.coverage[g] += 1;
            for (std::int64_t j = 0; j < localSpeakers; ++j) {
                if (!window.active[l * localSpeakers + j]) continue;
                // Counted with or without a cluster, so the number of voices stays right even
                // where one could not be embedded. Two local speakers sharing a cluster both add
                // to its activation.
                votes.speakers[g] += 1;
                if (assigned[w][j]) votes.activation[g * clusters + *assigned[w][j]] += 1;
            }
        }
    }
    return votes;
}

// Which clusters speak in each frame: as many as the windows hear on
// average there, the most voted first.
std::vector<std::uint8_t> speaking(const Votes& votes) {
    const std::int64_t clusters = votes.clusters;
    std::vector<std::uint8_t> on(votes.activation.size(), 0);
    std::vector<std::int64_t> candidates;
    for (std::int64_t g = 0; g < votes.frames; ++g) {
        if (votes.coverage[g] <= 0) continue;
        // With 10 windows covering a frame, 14 speakers heard in all make 1.4 and so one speaker,
        // 16 make two, and 4 make none, which leaves the frame silent.
        const auto expected = static_cast<std::int64_t>(std::round(votes.speakers[g] / votes.coverage[g]));
        if (expected < 1) continue;
        candidates.clear();
        for (std::int64_t c = 0; c < clusters; ++c)
            if (votes.activation[g * clusters + c] > 0) candidates.push_back(c);
        // On equal votes the lower cluster number comes first.
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::int64_t a, std::int64_t b) {
            return votes.activation[g * clusters + a] > votes.activation[g * clusters + b];
        });
        // Fewer clusters may have votes than speakers are expected; a cluster nobody voted for is
        // never switched on.
        const auto taken = std::min<std::size_t>(static_cast<std::size_t>(expected), candidates.size());
        for (std::size_t k = 0; k < taken; ++k) on[g * clusters + candidates[k]] = 1;
    }
    return on;
}

// Each cluster's runs of speaking frames as turns, cluster by cluster, the
// times at frame centres and never past the clip's end.
std::vector<Diarizer::Turn> runsOf(const std::vector<std::uint8_t>& on, std::int64_t gridFrames, std::int64_t clusters,
                                   double duration) {
    // Capped at the duration because the last grid frame's centre can lie after the clip's end.
    const auto frameTime = [&](std::int64_t frame) {
        return std::min(static_cast<double>(frame) * frameStep + frameCentre, duration);
    };
    std::vector<Diarizer::Turn> runs;
    for (std::int64_t c = 0; c < clusters; ++c) {
        for (std::int64_t g = 0; g < gridFrames;) {
            if (!on[g * clusters + c]) {
                ++g;
                continue;
            }
            std::int64_t end = g;
            while (end < gridFrames && on[end * clusters + c]) ++end;
            // The end is the centre of the first frame after the run, so frames 3 to 5 last three
            // frame steps, from the centre of 3 to that of 6.
            const Diarizer::Turn turn{frameTime(g), frameTime(end), c};
            // A run whose start was already capped at the clip's end has no length left and is
            // dropped.
            if (turn.start < turn.end) runs.push_back(turn);
            g = end;
        }
    }
    return runs;
}

// One local speaker's voice in one window, from its first active frame to
// past its last, with the cluster it was assigned to.
struct Piece {
    double start;
    double end;
    std::int64_t cluster;
    // Points into the windows, which have to outlive the pieces unchanged.
    const std::vector<float>* vector;
};

std::vector<Piece> piecesOf(const std::vector<Diarizer::Window>& windows, const Assignments& assigned) {
    std::vector<Piece> pieces;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const Diarizer::Window& window = windows[w];
        const auto frames = static_cast<std::int64_t>(window.active.size()) / localSpeakers;
        const double offset = static_cast<double>(window.start) / sampleRate;
        for (std::int64_t j = 0; j < localSpeakers; ++j) {
            if (!window.vectors[j] || !assigned[w][j]) continue;
            // Pauses between the first and last active frame are part of the piece, so it can
            // overlap a turn in which this speaker is briefly silent.
            std::optional<std::int64_t> first;
            std::int64_t last = 0;
            for (std::int64_t f = 0; f < frames; ++f) {
                if (!window.active[f * localSpeakers + j]) continue;
                if (!first) first = f;
                last = f;
            }
            if (!first) continue;
            // One past the last active frame, so that a speaker heard in a single frame still has
            // a span of one frame step.
            pieces.push_back({offset + static_cast<double>(*first) * frameStep,
                              offset + static_cast<double>(last + 1) * frameStep, *assigned[w][j],
                              &*window.vectors[j]});
        }
    }
    return pieces;
}

// The turns with their speakers numbered by first appearance, each with the
// unit sum of its cluster's pieces overlapping it, else its cluster's centre.
std::vector<DiarizedTurn> numbered(const std::vector<Diarizer::Turn>& merged, const std::vector<Piece>& pieces,
                                   const std::vector<std::vector<float>>& centres) {
    std::vector<std::optional<std::int64_t>> numbers(centres.size());
    std::int64_t nextNumber = 0;
    std::vector<DiarizedTurn> result;
    result.reserve(merged.size());
    // The turns must come sorted by start for the numbers to follow first appearance: clusters 2,
    // 0, 2 become speakers 0, 1, 0.
    for (const Diarizer::Turn& turn : merged) {
        std::optional<std::int64_t>& number = numbers[static_cast<std::size_t>(turn.cluster)];
        if (!number) number = nextNumber++;
        const std::vector<float>& centre = centres[static_cast<std::size_t>(turn.cluster)];
        std::vector<float> sum(centre.size(), 0.0f);
        bool overlapped = false;
        for (const Piece& piece : pieces) {
            // Both comparisons are strict, so a piece that only touches the turn's edge adds
            // nothing.
            if (piece.cluster != turn.cluster || !(piece.start < turn.end && turn.start < piece.end)) continue;
            overlapped = true;
            for (std::size_t d = 0; d < std::min(sum.size(), piece.vector->size()); ++d) sum[d] += (*piece.vector)[d];
        }
        // A turn can be without pieces when its times, shifted to frame centres, miss them; the
        // cluster's centre then stands for the voice.
        result.push_back({turn.start, turn.end, *number, overlapped ? unitLength(std::move(sum)) : centre});
    }
    return result;
}

} // namespace

// Takes the windows through training set, centres, assignment, votes, runs and merging to the
// numbered turns. sampleCount is the clip's length without padding and sets both the grid and the
// latest time a turn can end.
std::vector<DiarizedTurn> Diarizer::turns(const std::vector<Window>& windows, std::int64_t sampleCount) const {
    const std::vector<Item> items = trainingSet(windows);
    if (items.empty()) return {};
    const std::optional<SpeakerPLDA> plda = analyzer->plda();
    // A single item leaves nothing to tell apart, so it takes the plain path even when PLDA
    // parameters are there.
    const std::vector<std::vector<float>> centres =
        plda && items.size() >= 2 ? pldaCentroids(items, *plda) : centroids(items);
    if (centres.empty()) return {};

    Assignments assigned;
    assigned.reserve(windows.size());
    // Covers all windows, not just those that gave training items, and keeps their order, by which
    // vote and piecesOf look them up.
    for (const Window& window : windows) assigned.push_back(assign(window, centres));

    const double duration = static_cast<double>(sampleCount) / sampleRate;
    const auto gridFrames = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(duration / frameStep)));
    const auto clusters = static_cast<std::int64_t>(centres.size());
    const std::vector<std::uint8_t> on = speaking(vote(windows, assigned, gridFrames, clusters));
    const std::vector<Turn> merged = mergeTurns(runsOf(on, gridFrames, clusters, duration));
    return numbered(merged, piecesOf(windows, assigned), centres);
}

namespace {

// Squared Euclidean distances between the vectors (n × n, 0 on the
// diagonal) of the rows × d matrix; a row of another length reads as zeros.
std::vector<float> squaredDistances(const std::vector<float>& matrix, std::int64_t n, std::int64_t d) {
    // The squared distance is |a|² + |b|² - 2ab: two unit vectors with a dot product of 0.5 are 1
    // + 1 - 1 = 1 apart. The clamp below removes small negatives left by rounding.
    const std::vector<float> gram = LinAlg::gram(matrix, n, d);
    std::vector<float> distance(static_cast<std::size_t>(n * n), 0.0f);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            if (i != j) distance[i * n + j] = std::max(0.0f, gram[i * n + i] + gram[j * n + j] - 2 * gram[i * n + j]);
    return distance;
}

// Centroid linkage (UPGMC) on squared Euclidean distances: the closest two
// clusters merge while their squared distance is at most limit, the merged
// one's distances following the Lance-Williams update for centroids, each
// cluster's nearest neighbour kept so that a step scans n clusters, not n².
// Answers each vector's cluster as the index of its root vector.
std::vector<std::int64_t> mergeByCentroidLinkage(std::vector<float> distance, std::int64_t n, float limit) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<bool> active(static_cast<std::size_t>(n), true);
    std::vector<float> size(static_cast<std::size_t>(n), 1.0f);
    std::vector<std::int64_t> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::int64_t> neighbour(static_cast<std::size_t>(n), -1);
    std::vector<float> nearest(static_cast<std::size_t>(n), infinity);
    // Finds the closest active cluster, the lower index on a tie; -1 and infinity when none is
    // left.
    const auto findNeighbour = [&](std::int64_t i) {
        neighbour[i] = -1;
        nearest[i] = infinity;
        for (std::int64_t j = 0; j < n; ++j)
            if (j != i && active[j] && distance[i * n + j] < nearest[i]) {
                nearest[i] = distance[i * n + j];
                neighbour[i] = j;
            }
    };
    for (std::int64_t i = 0; i < n; ++i) findNeighbour(i);

    // Each pass merges one pair, so at most n - 1 passes run.
    for (std::int64_t remaining = n; remaining >= 2; --remaining) {
        std::int64_t w = -1;
        // The closest pair overall is the active cluster with the smallest nearest distance,
        // together with its neighbour.
        for (std::int64_t i = 0; i < n; ++i)
            if (active[i] && neighbour[i] >= 0 && (w < 0 || nearest[i] < nearest[w])) w = i;
        if (w < 0 || nearest[w] > limit) break;
        // Still active, because clusters that pointed at an absorbed one are given a new neighbour
        // before the pass ends.
        const std::int64_t g = neighbour[w];
        const float a = size[w];
        const float b = size[g];
        // Uses both sizes as they were before the merge. Points at 0 and 2 with a third at 5 have
        // squared distances 25, 9 and 4: (25 + 9) / 2 - 4 / 4 = 16, the square of the distance
        // from 5 to the midpoint 1.
        const float shrink = distance[w * n + g] * a * b / ((a + b) * (a + b));
        for (std::int64_t k = 0; k < n; ++k) {
            if (!active[k] || k == w || k == g) continue;
            const float merged = std::max(0.0f, (a * distance[k * n + w] + b * distance[k * n + g]) / (a + b) - shrink);
            // Both halves of the matrix are written, since the neighbour search reads rows and the
            // check below reads column w.
            distance[k * n + w] = merged;
            distance[w * n + k] = merged;
        }
        active[g] = false;
        size[w] += size[g];
        // The merged cluster lives on under w; g keeps a link to it. Links can chain when w is
        // absorbed later, which the walk at the end follows.
        parent[g] = w;
        for (std::int64_t l = 0; l < n; ++l) {
            if (!active[l] || l == w) continue;
            // A neighbour that took part in the merge may have moved away, so those clusters
            // search again. For the others only the merged cluster has a new distance, and it may
            // have come closer than either part was, so one comparison is enough.
            if (neighbour[l] == w || neighbour[l] == g)
                findNeighbour(l);
            else if (distance[l * n + w] < nearest[l]) {
                nearest[l] = distance[l * n + w];
                neighbour[l] = w;
            }
        }
        // All of w's distances changed, so it searches anew as well.
        findNeighbour(w);
    }

    std::vector<std::int64_t> root(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t r = i;
        while (parent[r] != r) r = parent[r];
        root[i] = r;
    }
    return root;
}

// Moves every vector of a group smaller than minClusterSize into the larger
// group whose unit centroid is nearest by dot product. False, with nothing
// moved, when no group is large enough.
bool joinSmallGroups(std::vector<std::int64_t>& root, const std::vector<float>& matrix, std::int64_t d,
                     std::int64_t minClusterSize) {
    const auto n = static_cast<std::int64_t>(root.size());
    // Indexed by root vector; an index that is no group's root stays at 0 and is passed over
    // below.
    std::vector<std::int64_t> groupSize(static_cast<std::size_t>(n), 0);
    for (std::int64_t r : root) ++groupSize[r];
    std::vector<std::int64_t> large;
    std::vector<std::int64_t> small;
    for (std::int64_t r = 0; r < n; ++r) {
        if (groupSize[r] == 0) continue;
        (groupSize[r] >= minClusterSize ? large : small).push_back(r);
    }
    if (large.empty()) return false;
    if (small.empty()) return true;
    const auto centroid = [&](std::int64_t r) {
        std::vector<float> sum(static_cast<std::size_t>(d), 0.0f);
        for (std::int64_t i = 0; i < n; ++i)
            if (root[i] == r)
                for (std::int64_t k = 0; k < d; ++k) sum[k] += matrix[i * d + k];
        return unitLength(std::move(sum));
    };
    // The large centres are fixed before any small group moves, so the outcome does not depend on
    // the order in which the small groups are handled.
    std::vector<std::vector<float>> largeCentres;
    for (std::int64_t r : large) largeCentres.push_back(centroid(r));
    // The moves are noted first and made afterwards, because centroid reads root to find a group's
    // members.
    std::vector<std::int64_t> joins(static_cast<std::size_t>(n), -1);
    for (std::int64_t r : small) {
        const std::vector<float> centre = centroid(r);
        std::size_t best = 0;
        float bestProduct = -std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k < large.size(); ++k) {
            const float product = dot(centre, largeCentres[k]);
            if (product > bestProduct) {
                bestProduct = product;
                best = k;
            }
        }
        joins[r] = large[best];
    }
    for (std::int64_t& r : root)
        if (joins[r] >= 0) r = joins[r];
    return true;
}

// Labels 0, 1, ... in the order the groups first appear.
std::vector<std::int64_t> labelsByFirstAppearance(const std::vector<std::int64_t>& root) {
    std::vector<std::int64_t> labels(root.size());
    std::vector<std::int64_t> labelOf(root.size(), -1);
    std::int64_t next = 0;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (labelOf[root[i]] < 0) labelOf[root[i]] = next++;
        labels[i] = labelOf[root[i]];
    }
    return labels;
}

} // namespace

// Groups vectors by centroid linkage up to a distance of threshold, then folds groups under
// minClusterSize into the nearest large one. Answers a label for each vector, in input order; no
// vectors give no labels.
std::vector<std::int64_t> agglomerate(const std::vector<std::vector<float>>& vectors, std::int64_t minClusterSize,
                                      float threshold) {
    const auto n = static_cast<std::int64_t>(vectors.size());
    if (n == 0) return {};
    if (n == 1) return {0};
    const auto d = static_cast<std::int64_t>(vectors.front().size());
    // The first vector sets the width; a vector of another length stays a row of zeros but still
    // gets a label.
    std::vector<float> matrix(static_cast<std::size_t>(n * d), 0.0f);
    for (std::int64_t i = 0; i < n; ++i)
        if (static_cast<std::int64_t>(vectors[i].size()) == d)
            std::copy(vectors[i].begin(), vectors[i].end(), matrix.begin() + i * d);
    // The threshold is a plain distance and the matrix holds squared ones, so it is squared too:
    // 0.6 lets clusters merge up to 0.36, which for two unit vectors means a dot product of at
    // least 0.82.
    std::vector<std::int64_t> root = mergeByCentroidLinkage(squaredDistances(matrix, n, d), n, threshold * threshold);
    // Three vectors too far apart to merge, with a minimum size of 2, leave no large group to
    // join, so all of them get label 0 as one cluster.
    if (!joinSmallGroups(root, matrix, d, minClusterSize))
        return std::vector<std::int64_t>(static_cast<std::size_t>(n), 0);
    return labelsByFirstAppearance(root);
}

} // namespace tarnix
