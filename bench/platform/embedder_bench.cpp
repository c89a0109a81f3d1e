/*
 * Compares the cost of embedding pictures with a TorchScript model of realistic size and with the
 * built-in picture descriptor. The Torch model is generated by a Python script on first use and
 * kept in the temporary folder, then shared by all benchmark threads through vitEmbedder. Before a
 * Torch run, shareTheCores sets the thread split and warms the model up; embedBatches then does
 * the measured work for both embedders.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "platform/inference_threads.h"
#include "platform/picture_descriptor_embedder.h"
#include "platform/torch_embedder.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// A ViT-B/16 image tower at 256 pixels (12 layers of width 768, 12 heads)
// with random weights, and a one-layer text tower beside it.
constexpr const char* script = R"PY(
import json, os, sys
from typing import Dict
import torch

root = sys.argv[1]

class Image(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.patches = torch.nn.Conv2d(3, 768, 16, 16)
        self.cls = torch.nn.Parameter(torch.randn(1, 1, 768))
        self.position = torch.nn.Parameter(torch.randn(1, 257, 768))
        layer = torch.nn.TransformerEncoderLayer(768, 12, 3072, batch_first=True, norm_first=True)
        self.blocks = torch.nn.TransformerEncoder(layer, 12)
        self.head = torch.nn.Linear(768, 768)
    def forward(self, image: torch.Tensor) -> Dict[str, torch.Tensor]:
        x = self.patches(image).flatten(2).transpose(1, 2)
        x = torch.cat([self.cls.expand(x.shape[0], -1, -1), x], 1) + self.position
        return {"embedding": self.head(self.blocks(x)[:, 0])}

class Text(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.table = torch.nn.Embedding(50000, 768)
    def forward(self, tokens: torch.Tensor) -> Dict[str, torch.Tensor]:
        return {"embedding": self.table(tokens.long()).mean(1)}

for name, module, schema in [
        ("PE-Core-B-16-image", Image().eval(), {"inputSchema": [{"name": "image", "shape": "[1, 3, 256, 256]"}],
                                                "outputSchema": [{"name": "embedding", "shape": "[1, 768]"}]}),
        ("PE-Core-B-16-text", Text().eval(), {"inputSchema": [], "outputSchema": []})]:
    folder = os.path.join(root, name + ".tsmodel")
    os.makedirs(folder, exist_ok=True)
    torch.jit.script(module).save(os.path.join(folder, "model.pt"))
    with open(os.path.join(folder, "metadata.json"), "w") as f:
        json.dump([schema], f)
)PY";

const TorchEmbedder& vitEmbedder() {
    // A function-local static is built once even when several threads arrive together. The warm-up
    // in shareTheCores makes the first call, so generating and loading the model stay out of the
    // measured loops.
    static const TorchEmbedder embedder = [] {
        const fs::path folder = fs::temp_directory_path() / "tarnix-bench-vit-b-16";
        fs::create_directories(folder);
        // The stream is a temporary that closes at the end of the statement, so the script is
        // completely written before python3 runs it.
        std::ofstream(folder / "make_vit.py") << script;
        std::string merges;
        // Filler merges, \"Q0 Q0\", \"Q1 Q1\" and so on, one pair to a line; the pictures embedded
        // here do not depend on them.
        for (int i = 0; i < 48894; ++i)
            merges.append("Q").append(std::to_string(i)).append(" Q").append(std::to_string(i)).append("\n");
        std::ofstream(folder / "bpe_merges.txt") << merges;
        // Looking for the text folder is enough to cover both models, because the script saves the
        // image model first. A changed script takes effect only once this folder is deleted.
        if (!fs::exists(folder / "PE-Core-B-16-text.tsmodel") &&
            std::system(
                ("/usr/bin/python3 '" + (folder / "make_vit.py").string() + "' '" + folder.string() + "'").c_str()) !=
                0)
            std::abort();
        return TorchEmbedder(*TorchEmbedder::modelPair({"PE-Core-B-16"}, folder), nullptr, folder);
    }();
    return embedder;
}

// Noise that depends on the seed alone, so each run embeds the same pictures. All four channels
// are random, alpha too.
Picture frame(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgba(640 * 360 * 4);
    for (std::uint8_t& byte : rgba) byte = static_cast<std::uint8_t>(random());
    return Picture(640, 360, std::move(rgba));
}

// Each thread makes its own batch before the loop, outside the measured time. Items are pictures,
// not calls: 10 iterations at a batch of 4 count as 40, which makes the reported rate pictures per
// second.
void embedBatches(benchmark::State& state, const Embedder& embedder) {
    std::vector<Picture> pictures;
    for (std::int64_t i = 0; i < state.range(0); ++i) pictures.push_back(frame(static_cast<unsigned>(i)));
    for (auto _ : state) benchmark::DoNotOptimize(embedder.embedPictures(pictures));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The machine's cores shared among the benchmark's threads, as the indexer
// shares them among its inference threads. TorchScript profiles its first
// runs of a shape and optimises after them: the warm-up lets the runs
// measure the settled speed.
void shareTheCores(const benchmark::State& state) {
    // Comes before the early return because the split depends on the number of threads, which
    // changes between runs of the same batch size.
    setInferenceThreads(state.threads());
    static std::set<std::int64_t> settled;
    // Setup runs again for every thread count, but the model needs settling only once per batch
    // size: batch 4 is warmed up before its first run and skipped at the later ones.
    if (!settled.insert(state.range(0)).second) return;
    const std::vector<Picture> pictures(static_cast<std::size_t>(state.range(0)), frame(0));
    for (int warmUp = 0; warmUp < 3; ++warmUp) vitEmbedder().embedPictures(pictures);
}

// Pictures per second of 1, 2, 4 and 8 inference threads sharing one
// embedder and the same cores, each sending batches of 1, 4 or 8 pictures;
// the single thread is the anchor.
void BM_TorchViTB16(benchmark::State& state) { embedBatches(state, vitEmbedder()); }
// Three batch sizes by four thread counts, 1, 2, 4 and 8, make 12 runs. Wall time is used because
// the threads work side by side.
BENCHMARK(BM_TorchViTB16)
    ->ArgName("batch")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->ThreadRange(1, 8)
    ->Setup(shareTheCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The temporary embedder lives until embedBatches returns, so one object serves all iterations and
// its construction is not timed.
void BM_PictureDescriptor(benchmark::State& state) { embedBatches(state, PictureDescriptorEmbedder()); }
BENCHMARK(BM_PictureDescriptor)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
