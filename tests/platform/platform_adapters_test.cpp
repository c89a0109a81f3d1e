/*
 * Exercises the factory functions of Platform against resource folders built per test, from an
 * empty models folder to one filled with test towers. Resources lays out the folder and points
 * TARNIX_RESOURCES at it; the tests then ask for embedders and analyzers and tell by name, or by a
 * null pointer, which implementation was chosen. The log gives a second view of that choice
 * through lastModelsLine. A separate temporary folder serves as the model home, where copies of
 * models are kept and later swept.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/log.h"
#include "media/composite_media_source.h"
#include "model_fixtures.h"
#include "platform/picture_descriptor_embedder.h"
#include "platform/platform_adapters.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// A resources folder of the application's layout, named by TARNIX_RESOURCES
// while it lives: the tokenizer files beside an empty "models" folder that a
// test fills with test towers.
class Resources {
public:
    Resources() {
        fs::create_directories(models());
        // A hard link needs both ends on one file system. If the temporary folder lies on another
        // one than the test models, this throws and the test fails before it begins.
        for (const char* file : {"bpe_merges.txt", "siglip_vocab.txt"})
            fs::create_hard_link(testing::testModels() / file, dir_ / file);
    }

    fs::path models() const { return dir_ / "models"; }

    // The test tower at that path of the test models, as a model of the
    // name; linked, as the text towers weigh a hundred megabytes.
    void add(const fs::path& testModel, const std::string& name) const {
        // The suffix is joined to the whole string, so subfolders stay in place:
        // "faces/FaceEmbedding" becomes "faces/FaceEmbedding.tsmodel".
        const fs::path from = testing::testModels() / (testModel.string() + ".tsmodel");
        const fs::path to = models() / (name + ".tsmodel");
        // Makes missing parents too, which a name such as "diarization/SpeakerEmbedding" needs.
        fs::create_directories(to);
        // A model is a folder, and folders cannot be hard-linked, so its tree is rebuilt and only
        // the files are linked. The iterator yields a folder before its contents, so each target
        // folder exists when a file is linked into it.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
            const fs::path target = to / fs::relative(entry.path(), from);
            if (entry.is_directory())
                fs::create_directories(target);
            else
                fs::create_hard_link(entry.path(), target);
        }
    }
    void addPair(const std::string& name) const {
        add(name + "-image", name + "-image");
        add(name + "-text", name + "-text");
    }

private:
    // Must stay declared before variable_, whose initialiser reads its path. Destruction runs in
    // reverse, so variable_ goes while the folder still exists.
    testing::TempDir dir_;
    testing::ScopedVariable variable_{"TARNIX_RESOURCES", dir_.path().string()};
};

// Walks from the back of the log, so lines left by earlier tests in the same process do not hide
// the latest choice. Gives an empty string if no line has the category.
std::string lastModelsLine() {
    const std::vector<LogLine> lines = recentLogLines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->category == "models") return line->message;
    return {};
}

TEST(Platform, ModelsLieInTheResourcesFolder) {
    const Resources resources;
    EXPECT_EQ(Platform::modelsFolder(), resources.models());
}

TEST(Platform, ModelHomeFollowsXDGDataHome) {
    // A fixed HOME makes the fallback path predictable on any computer.
    const testing::ScopedVariable home("HOME", "/home/ann");
    struct Case {
        // No value means that the variable is unset, which the table tests apart from an empty
        // one; both lead to the folder under HOME.
        std::optional<std::string> dataHome;
        fs::path expected;
    };
    const Case cases[] = {
        {std::nullopt, "/home/ann/.local/share/tarnix/Models"},
        {"/data/ann", "/data/ann/tarnix/Models"},
        // The XDG rules have a relative path ignored.
        {"share", "/home/ann/.local/share/tarnix/Models"},
        {"", "/home/ann/.local/share/tarnix/Models"},
    };
    for (const Case& c : cases) {
        const testing::ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(Platform::modelHomeFolder(), c.expected) << c.dataHome.value_or("unset");
    }
}

TEST(Platform, MediaSourcesServeVideoAudioAndStills) {
    const CompositeMediaSource media(Platform::mediaSource());
    // The test creates no files of these names, so the kind has to follow from the extension,
    // whatever the case of its letters.
    EXPECT_EQ(media.kind("a.MOV"), MediaKind::video);
    EXPECT_EQ(media.kind("a.wav"), MediaKind::audio);
    EXPECT_EQ(media.kind("a.jpg"), MediaKind::photo);
    EXPECT_EQ(media.kind("a.heic"), MediaKind::photo);
    EXPECT_EQ(Platform::frameEncoder()->sequenceExtension(), "jseq");
}

// What a computer without any model file gets: the stand-ins, never an
// error; the same whether the models folder is empty or not given.
TEST(Platform, WithoutModelFilesTheStandInsServe) {
    const Resources resources;
    const testing::TempDir home;
    for (const std::optional<fs::path>& folder :
         {std::optional<fs::path>(resources.models()), std::optional<fs::path>()}) {
        SCOPED_TRACE(folder ? "empty models folder" : "no models folder");
        const std::unique_ptr<FaceAnalyzer> faces = Platform::faceAnalyzer(folder, home.path());
        ASSERT_TRUE(faces);
        EXPECT_EQ(faces->name(), "dlib-facecrop-v1");
        EXPECT_EQ(faces->minimumHeight(), 0.08);
        EXPECT_EQ(faces->minimumQuality(), 0.25);
        EXPECT_FALSE(Platform::speakerAnalyzer(folder, home.path()));
        EXPECT_FALSE(Platform::sentenceEmbedder(folder, home.path()));
    }
    EXPECT_FALSE(Platform::sigLIPEmbedder(resources.models(), home.path()));
    EXPECT_FALSE(Platform::peCoreEmbedder(resources.models(), home.path()));

    const std::unique_ptr<Embedder> embedder = Platform::imageTextEmbedder(resources.models(), home.path());
    ASSERT_TRUE(embedder);
    EXPECT_EQ(embedder->name(), PictureDescriptorEmbedder::modelName);
    EXPECT_EQ(embedder->dimension(), 768);
    EXPECT_NE(lastModelsLine().find("the built-in tarnix-picture-descriptor-1"), std::string::npos) << lastModelsLine();
}

TEST(Platform, TestTowersGiveTheTorchAdapters) {
    const Resources resources;
    resources.addPair("ViT-B-16-SigLIP-256");
    resources.addPair("PE-Core-B-16");
    resources.add("faces/FaceEmbedding", "FaceEmbedding");
    resources.add("speakers/diarization/SpeakerSegmentation", "diarization/SpeakerSegmentation");
    resources.add("speakers/diarization/SpeakerEmbedding", "diarization/SpeakerEmbedding");
    resources.add("sentences/SentenceEmbedding-en", "SentenceEmbedding-en");
    const testing::TempDir home;
    const fs::path models = Platform::modelsFolder();

    const std::unique_ptr<Embedder> embedder = Platform::imageTextEmbedder(models, home.path());
    // Both pairs are present, and the SigLIP one wins; PE-Core comes from its own function below.
    EXPECT_EQ(embedder->name(), "ViT-B-16-SigLIP-256");
    EXPECT_EQ(lastModelsLine(), "image and text embedder: ViT-B-16-SigLIP-256");
    // The 512 differs from the 768 of the built-in descriptor, so a caller must ask the embedder
    // for its dimension and not assume one.
    EXPECT_EQ(Platform::sigLIPEmbedder(models, home.path())->dimension(), 512);
    const std::unique_ptr<Embedder> reranker = Platform::peCoreEmbedder(models, home.path());
    ASSERT_TRUE(reranker);
    EXPECT_EQ(reranker->name(), "PE-Core-B-16");

    const std::unique_ptr<FaceAnalyzer> faces = Platform::faceAnalyzer(models, home.path());
    EXPECT_EQ(faces->name(), "sface-2021dec");
    EXPECT_EQ(faces->minimumHeight(), 0.08);
    EXPECT_EQ(faces->minimumQuality(), 0.25);
    ASSERT_TRUE(Platform::speakerAnalyzer(models, home.path()));

    // The model home reaches the models: the first use keeps a copy there.
    const std::unique_ptr<TextEmbedder> sentences = Platform::sentenceEmbedder(models, home.path());
    ASSERT_TRUE(sentences);
    ASSERT_TRUE(sentences->embed("a red car"));
    bool kept = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(home.path()))
        kept = kept || entry.path().filename().string().starts_with("SentenceEmbedding-en-");
    EXPECT_TRUE(kept);
}

TEST(Platform, HalfASigLIPPairIsNoEmbedder) {
    for (const char* tower : {"image", "text"}) {
        SCOPED_TRACE(tower);
        // Built anew in each turn; with one shared folder the image tower of the first turn would
        // complete the pair in the second.
        const Resources resources;
        resources.add(std::string("ViT-B-16-SigLIP-256-") + tower, std::string("ViT-B-16-SigLIP-256-") + tower);
        EXPECT_FALSE(Platform::sigLIPEmbedder(resources.models(), std::nullopt));
        EXPECT_EQ(Platform::imageTextEmbedder(resources.models(), std::nullopt)->name(),
                  PictureDescriptorEmbedder::modelName);
    }
}

// Towers that cannot be read: the reranker is dropped quietly, while the
// studio's embedder reports the failure rather than index with less.
TEST(Platform, PairsThatCannotBeBuilt) {
    const Resources resources;
    for (const char* name : {"PE-Core-B-16", "ViT-B-16-SigLIP-256"}) {
        for (const char* tower : {"-image.tsmodel", "-text.tsmodel"}) {
            // Empty folders of the right names count as a present pair, so the fallback for a
            // missing pair does not apply and the failure comes from loading them.
            fs::create_directories(resources.models() / (std::string(name) + tower));
        }
    }
    std::unique_ptr<Embedder> reranker;
    EXPECT_NO_THROW(reranker = Platform::peCoreEmbedder(resources.models(), std::nullopt));
    EXPECT_FALSE(reranker);
    EXPECT_ANY_THROW(Platform::sigLIPEmbedder(resources.models(), std::nullopt));
    // Unlike a missing pair, a broken one does not lead to the built-in descriptor; the exception
    // reaches the caller.
    EXPECT_ANY_THROW(Platform::imageTextEmbedder(resources.models(), std::nullopt));
}

TEST(Platform, SweepKeepsCopiesUsedWithinThirtyDays) {
    const testing::TempDir home;
    // One reading of the clock serves both ages. At 31 and 29 days they lie a day on either side
    // of the limit, so the time the test takes cannot tip the result.
    const fs::file_time_type now = fs::file_time_type::clock::now();
    const auto daysAgo = [&](int days) { return now - std::chrono::hours(24 * days); };
    fs::create_directory(home / "Old-1.tsmodel");
    // Set after the folder is made, as creation stamps it with the present time.
    fs::last_write_time(home / "Old-1.tsmodel", daysAgo(31));
    fs::create_directory(home / "Recent-2.tsmodel");
    fs::last_write_time(home / "Recent-2.tsmodel", daysAgo(29));
    Platform::sweepModelHome(home.path());
    EXPECT_FALSE(fs::exists(home / "Old-1.tsmodel"));
    EXPECT_TRUE(fs::exists(home / "Recent-2.tsmodel"));
}

} // namespace
} // namespace tarnix
