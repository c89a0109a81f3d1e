/*
 * Builds the models and tokenizer files the platform tests load, and offers helpers that run shell
 * commands and decode pictures with ffmpeg. testModels writes the embedded Python script and the
 * two generated tokenizer files into a temporary folder, runs the script there, marks the folder
 * as done and renames it to a shared place, where later test processes find it. That order
 * matters: the mark is written only after the script has succeeded, and the folder appears under
 * its shared name only when complete.
 */
#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "support/temp_dir.h"

namespace tarnix::testing {

namespace {

// Every model's forward takes its inputs by name and returns a dictionary
// of named tensors; "metadata.json" declares the shapes the loaders read.
constexpr const char* script = R"PY(
import json, os, sys
from typing import Dict
import torch

torch.manual_seed(7)
root = sys.argv[1]

def write(name, module, inputs, outputs):
    folder = os.path.join(root, name + ".tsmodel")
    os.makedirs(folder, exist_ok=True)
    torch.jit.script(module).save(os.path.join(folder, "model.pt"))
    schema = {"inputSchema": [{"name": n, "shape": s} for n, s in inputs],
              "outputSchema": [{"name": n, "shape": s} for n, s in outputs]}
    with open(os.path.join(folder, "metadata.json"), "w") as f:
        json.dump([schema], f)

class Image(torch.nn.Module):
    def __init__(self, dim: int):
        super().__init__()
        self.proj = torch.nn.Linear(48, dim)
    def forward(self, image: torch.Tensor) -> Dict[str, torch.Tensor]:
        pooled = torch.nn.functional.adaptive_avg_pool2d(image, 4).flatten(1)
        return {"embedding": self.proj(pooled)}

class OneVector(Image):
    def forward(self, image: torch.Tensor) -> Dict[str, torch.Tensor]:
        pooled = torch.nn.functional.adaptive_avg_pool2d(image, 4).flatten(1)
        return {"embedding": self.proj(pooled)[:1]}

class Text(torch.nn.Module):
    def __init__(self, dim: int):
        super().__init__()
        self.table = torch.nn.Embedding(50000, dim)
    def forward(self, tokens: torch.Tensor) -> Dict[str, torch.Tensor]:
        return {"embedding": self.table(tokens.long()).mean(1)}

class Segmentation(torch.nn.Module):
    def __init__(self, frames: int):
        super().__init__()
        self.frames = frames
    def forward(self, audio: torch.Tensor) -> Dict[str, torch.Tensor]:
        return {"logits": torch.zeros(1, self.frames, 7) + audio.mean()}

class Voice(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.proj = torch.nn.Linear(80, 256)
    def forward(self, fbank: torch.Tensor, weights: torch.Tensor) -> Dict[str, torch.Tensor]:
        return {"embedding": self.proj(fbank.mean(1)) * weights.sum()}

class Face(torch.nn.Module):
    def __init__(self, scale: float):
        super().__init__()
        self.proj = torch.nn.Linear(48, 128)
        self.scale = scale
    def forward(self, image: torch.Tensor) -> Dict[str, torch.Tensor]:
        pooled = torch.nn.functional.adaptive_avg_pool2d(image, 4).flatten(1)
        return {"embedding": self.proj(pooled) * self.scale}

class Unnamed(torch.nn.Module):
    def forward(self, picture: torch.Tensor) -> Dict[str, torch.Tensor]:
        return {"embedding": picture.flatten(1)}

image = [("image", "[1, 3, 32, 32]")]
write("ViT-B-16-SigLIP-256-image", Image(512), image, [("embedding", "[1, 512]")])
write("ViT-B-16-SigLIP-256-text", Text(512), [("tokens", "[1, 16]")], [("embedding", "[1, 512]")])
write("PE-Core-B-16-image", Image(768), image, [])
write("PE-Core-B-16-text", Text(768), [], [])
write("Wrong-image", Image(768), image, [("embedding", "[1, 512]")])
write("Wrong-text", Text(768), [], [])
write("OneVector-image", OneVector(512), image, [("embedding", "[1, 512]")])
write("OneVector-text", Text(512), [], [])
write("speakers/diarization/SpeakerSegmentation", Segmentation(293), [("audio", "[1, 1, 160000]")], [("logits", "[1, 293, 7]")])
write("speakers/diarization/SpeakerEmbedding", Voice(), [], [("embedding", "[1, 256]")])
write("speakers/SpeakerSegmentation", Segmentation(293), [], [])
write("short-logits/SpeakerSegmentation", Segmentation(588), [], [("logits", "[1, 589, 7]")])
write("short-logits/SpeakerEmbedding", Voice(), [], [])
face = [("image", "[1, 3, 112, 112]")]
write("faces/FaceEmbedding", Face(1.0), face, [("embedding", "[1, 128]")])
write("zero-faces/FaceEmbedding", Face(0.0), face, [("embedding", "[1, 128]")])
write("unnamed-faces/FaceEmbedding", Unnamed(), [("picture", "[1, 3, 112, 112]")], [])
write("sentences/SentenceEmbedding-en", Text(16), [("tokens", "[1, 77]")], [("embedding", "[1, 16]")])
)PY";

// The shipped count of merges, which puts "<end_of_text>" at its id; they
// join symbols no text produces.
std::string mergesFile() {
    std::string text;
    // Each line is a pair of equal symbols that no other line uses: 12 gives "Q12 Q12". The pairs
    // are thus all distinct, and none builds on the result of another.
    for (int i = 0; i < 48894; ++i) {
        const std::string symbol = std::to_string(i);
        text.append("Q").append(symbol).append(" Q").append(symbol).append("\n");
    }
    return text;
}

// More distinct pieces than the tokenizer's minimum.
std::string vocabularyFile() {
    // One piece a line, as a score, a tab and the piece. The three special pieces come first, so
    // the words start on the fourth line.
    std::string text = "0\t<pad>\n0\t</s>\n0\t<unk>\n";
    // Gives w0 to w30000, each after U+2581, the mark SentencePiece puts at the start of a word.
    // With the special pieces that makes 30004 distinct lines.
    for (int i = 0; i < 30001; ++i) text.append("-1\t\u2581w").append(std::to_string(i)).append("\n");
    return text;
}

} // namespace

// std::system hands back the shell's status, and anything but 0 counts as failure, including the
// -1 of a shell that could not be started. Callers quote their own paths.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

const std::filesystem::path& testModels() {
    // Made once per machine and version of the script: the test programs
    // run one process per test, and python3-torch takes seconds to start.
    static const std::filesystem::path folder = [] {
        // The hash of the script is part of the name, so an edited script gets a new folder and
        // does not meet models made by the old one.
        const std::filesystem::path shared =
            std::filesystem::temp_directory_path() /
            ("tarnix-test-models-" + std::to_string(std::hash<std::string_view>{}(script)));
        // The mark alone decides whether the folder can be used; the models inside are not looked
        // at again.
        if (std::filesystem::exists(shared / "done")) return shared;
        const TempDir making;
        const std::filesystem::path file = making / "make_models.py";
        // Some of the models disagree with their own metadata: Wrong-image returns 768 numbers
        // where 512 are declared, and short-logits gives 588 frames where 589 are declared. Keep
        // such differences when editing the script. Each of these unnamed streams closes at the
        // end of its statement, so the files are complete before Python starts.
        std::ofstream(file) << script;
        std::ofstream(making / "bpe_merges.txt") << mergesFile();
        std::ofstream(making / "siglip_vocab.txt") << vocabularyFile();
        // Debian's interpreter: python3-torch installs for it alone.
        if (!run("/usr/bin/python3 '" + file.string() + "' '" + making.path().string() + "'"))
            return std::filesystem::path();
        // Written last, once the script has returned without error.
        std::ofstream(making / "done") << "";
        // With an error code to fill, rename does not throw when the target is already there and
        // holds files.
        std::error_code error;
        // Another test process may have finished first; its folder serves.
        std::filesystem::rename(making.path(), shared, error);
        return shared;
    }();
    // Stands outside the initializer, so each call after a failed making reports it, though the
    // making itself is not tried again in this process. The expectation does not stop the caller,
    // which then gets an empty path.
    EXPECT_FALSE(folder.empty()) << "python3-torch could not make the test models";
    return folder;
}

// Asks ffprobe for the size and ffmpeg for the pixels, since raw RGBA carries no header to read
// the size from. Both go through files in a temporary folder. A command that fails is reported as
// a test failure, but a Picture is still returned from whatever was read.
Picture decodedPicture(const std::filesystem::path& file) {
    const TempDir dir;
    const std::filesystem::path size = dir / "size.txt", raw = dir / "picture.rgba";
    EXPECT_TRUE(run("ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x '" + file.string() + "' > '" +
                    size.string() + "'"));
    EXPECT_TRUE(run("ffmpeg -v error -y -i '" + file.string() + "' -f rawvideo -pix_fmt rgba '" + raw.string() + "'"));
    // These stay 0 when ffprobe wrote nothing.
    std::int64_t width = 0, height = 0;
    char by = 0;
    // The size comes as text such as 64x36: the first number stops at the x, which by takes up,
    // and the second follows. The raw file for that size holds 64 * 36 * 4 = 9216 bytes.
    std::ifstream(size) >> width >> by >> height;
    std::ifstream in(raw, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Picture(width, height, std::move(bytes));
}

} // namespace tarnix::testing
