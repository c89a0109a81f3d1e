/*
 * Checks how ModelHome keeps copies of model folders under its root and when it hands out the
 * original instead. Most tests build a small model with modelFolder, call keep, then change the
 * copy or the source on disk and call keep again to see which path comes back. A path equal to the
 * argument means the home fell back to the original. The loader test runs the same fallback
 * through CompiledModel, with a real model from testModels, and the last tests cover which items
 * under the root may be removed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "domain/base/log.h"
#include "model_fixtures.h"
#include "platform/compiled_model.h"
#include "platform/model_home.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// Lays out Bundle/Face.tsmodel under parent with one file at the top and one in a subfolder, so
// that a copy or digest that did not go into subfolders would be noticed. Only weights varies, so
// two models made with different weights share their name, layout and second file.
fs::path modelFolder(const fs::path& parent, const std::string& weights) {
    const fs::path folder = parent / "Bundle" / "Face.tsmodel";
    fs::create_directories(folder / "data");
    std::ofstream(folder / "model.pt") << weights;
    std::ofstream(folder / "data" / "extra.bin") << "extra";
    return folder;
}

// Addresses are compared because the same object has to come back, not just an equal one. Paths
// spelled with "." or "sub/.." lead to the one home, while a real subfolder has its own.
TEST(ModelHome, OneHomePerFolder) {
    const testing::TempDir dir;
    fs::create_directories(dir / "Models" / "sub");
    ModelHome& home = ModelHome::shared(dir / "Models");
    EXPECT_EQ(&ModelHome::shared(dir.path() / "." / "Models"), &home);
    EXPECT_EQ(&ModelHome::shared(dir / "Models" / "sub" / ".."), &home);
    EXPECT_NE(&ModelHome::shared(dir / "Models" / "sub"), &home);
}

TEST(ModelHome, KeepsOneCopyPerModelVersion) {
    const testing::TempDir dir;
    const fs::path model = modelFolder(dir.path(), "weights one");
    ModelHome home(dir / "Models");
    const fs::path copy = home.keep(model);
    EXPECT_EQ(copy.parent_path(), dir / "Models");
    // The name is the model's own, then 32 hex digits, so versions of one model can lie side by
    // side.
    EXPECT_TRUE(std::regex_match(copy.filename().string(), std::regex("Face-[0-9a-f]{32}\\.tsmodel"))) << copy;
    EXPECT_TRUE(fs::exists(copy / "data" / "extra.bin"));
    EXPECT_EQ(home.keep(model), copy);

    // Another root, same files: neither the place of the home nor its earlier calls may enter the
    // signature.
    ModelHome other(dir / "Elsewhere");
    EXPECT_EQ(other.signature(model), home.signature(model)) << "the signature depends on the files alone";
    const testing::TempDir second;
    ModelHome fresh(dir / "Models");
    EXPECT_NE(fresh.signature(modelFolder(second.path(), "weights two")), home.signature(model));
    EXPECT_EQ(home.signature(dir / "Bundle" / "Missing.tsmodel"), std::nullopt);
    // Without a signature there is nothing to copy, and keep gives back the path it was given, so
    // the caller's own load meets the missing folder.
    EXPECT_EQ(home.keep(dir / "Bundle" / "Missing.tsmodel"), dir / "Bundle" / "Missing.tsmodel");
}

TEST(ModelHome, RefusesADamagedCopy) {
    const testing::TempDir dir;
    const fs::path model = modelFolder(dir.path(), "weights one");
    ModelHome home(dir / "Models");
    const fs::path copy = home.keep(model);
    {
        // Opening for both reading and writing keeps the rest of the file: "weights one" becomes
        // "weiXhts one", still 11 bytes, so only a check of the contents can tell. The block
        // closes the stream, and so writes the byte out, before keep looks.
        std::fstream file(copy / "model.pt", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(3);
        file.put('X');
    }
    // The three calls to keep go through the whole cycle: the first finds the damage, removes the
    // copy and returns the original, the second copies anew, and the third accepts that copy.
    EXPECT_EQ(home.keep(model), model);
    EXPECT_FALSE(fs::exists(copy)) << "the damaged copy is thrown away";
    EXPECT_EQ(recentLogLines().back().message, "the kept copy of Face is damaged, using the bundle's");
    EXPECT_EQ(home.keep(model), copy) << "the next load makes a sound copy";
    EXPECT_EQ(home.keep(model), copy);
}

// A kept copy must hold exactly the files its digests name: a link could
// point outside the model or round in a loop, so a model folder holding one
// is loaded where it lies and never copied. A link to the model folder
// itself is only its path.
TEST(ModelHome, LinksInsideAModelAreNotCopied) {
    // link plants one kind of link in the model; elsewhere is a folder outside the model where its
    // target can lie.
    struct Case {
        const char* name;
        std::function<void(const fs::path& model, const fs::path& elsewhere)> link;
    };
    const Case cases[] = {
        {"linked file",
         [](const fs::path& model, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "weights.bin") << "shared";
             fs::create_symlink(elsewhere / "weights.bin", model / "weights.bin");
         }},
        {"linked folder",
         [](const fs::path& model, const fs::path& elsewhere) {
             fs::create_directories(elsewhere / "vocab");
             std::ofstream(elsewhere / "vocab" / "words.txt") << "a b";
             fs::create_directory_symlink(elsewhere / "vocab", model / "data" / "vocab");
         }},
        {"loop",
         [](const fs::path& model, const fs::path&) { fs::create_directory_symlink(model, model / "data" / "again"); }},
        {"dangling", [](const fs::path& model,
                        const fs::path& elsewhere) { fs::create_symlink(elsewhere / "gone", model / "gone"); }},
    };
    for (const Case& c : cases) {
        const testing::TempDir dir;
        const fs::path model = modelFolder(dir.path(), "weights one");
        // Made before link runs, because a stream opened for writing does not create missing
        // folders.
        fs::create_directories(dir / "Elsewhere");
        c.link(model, dir / "Elsewhere");
        ModelHome home(dir / "Models");
        EXPECT_EQ(home.signature(model), std::nullopt) << c.name;
        EXPECT_EQ(home.keep(model), model) << c.name;
        // Holds when the root was never made as well as when it is empty. exists has to come
        // first, as is_empty throws on a missing path.
        EXPECT_FALSE(fs::exists(dir / "Models") && !fs::is_empty(dir / "Models")) << c.name;
    }

    const testing::TempDir dir;
    const fs::path linked = dir / "Face.tsmodel";
    // Here the link is the path handed to keep, and the folder it leads to holds plain files only.
    fs::create_directory_symlink(modelFolder(dir.path(), "weights one"), linked);
    ModelHome home(dir / "Models");
    const fs::path copy = home.keep(linked);
    EXPECT_EQ(copy.parent_path(), dir / "Models");
    // symlink_status does not follow links, so a kept copy that was itself a link to the bundle
    // would fail here.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copy)));
    EXPECT_EQ(home.keep(linked), copy);
}

TEST(ModelHome, ChecksAFreshCopyBeforeHandingItOut) {
    const testing::TempDir dir;
    const fs::path model = modelFolder(dir.path(), "weights one");
    ModelHome home(dir / "Models");
    // Has to come before the files change: this call is what makes the home hold the digests of
    // "weights one".
    ASSERT_TRUE(home.signature(model));
    // An upgrade replaces the model's files after the home read their digests.
    std::ofstream(model / "model.pt") << "weights two";
    // The files copied now hold "weights two", which is just as long but does not match the
    // digests already read, so the copy is dropped and the original returned.
    EXPECT_EQ(home.keep(model), model);
    EXPECT_TRUE(fs::is_empty(dir / "Models")) << "no copy of other files under the old signature";
}

TEST(ModelHome, LoaderFallsBackToTheOriginalOfADamagedCopy) {
    const testing::TempDir dir;
    const fs::path model = dir / "Bundle" / "ViT-B-16-SigLIP-256-image.tsmodel";
    fs::create_directories(model.parent_path());
    // Works on a copy of the shared test model, so nothing done here can reach the folder other
    // tests load from. copy makes the model folder itself but not its parents, hence the line
    // before.
    fs::copy(testing::testModels() / model.filename(), model, fs::copy_options::recursive);
    ModelHome home(dir / "Models");
    const fs::path copy = home.keep(model);
    // If keep had returned the original, the damage below would hit the only good files and leave
    // the loader nothing to fall back to.
    ASSERT_NE(copy, model);
    {
        std::fstream file(copy / "model.pt", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('\x7f');
    }
    const CompiledModel loaded(model, &home);
    loaded.load();
    EXPECT_TRUE(loaded.isLoaded());
    EXPECT_FALSE(fs::exists(copy));
    const std::vector<LogLine> lines = recentLogLines();
    // The warning must come directly before the line about loading, which ends with a time that
    // varies and is therefore matched by its start.
    EXPECT_EQ(lines[lines.size() - 2].message,
              "the kept copy of ViT-B-16-SigLIP-256-image is damaged, using the bundle's");
    EXPECT_TRUE(lines.back().message.starts_with("loaded ViT-B-16-SigLIP-256-image in ")) << lines.back().message;
}

TEST(ModelHome, SweepsPartialItemsAfterADayAndCopiesAfterTheirDays) {
    const testing::TempDir dir;
    const fs::path root = dir / "Models";
    fs::create_directories(root);
    const fs::file_time_type now = fs::file_time_type::clock::now();
    struct Case {
        const char* name;
        double ageSeconds;
        bool removed;
    };
    // The ages lie around the limits: a partial item of exactly 86400 seconds stays and one a
    // second older goes, and a copy goes a second after 30 days. The last two are far older but
    // match neither kind of name, so they stay.
    const Case cases[] = {
        {".A.partial", 86401, true},
        {".B.partial", 86400, false},
        {"Old-1.tsmodel", 30 * 86400 + 1, true},
        {"Recent-2.tsmodel", 29 * 86400, false},
        {"notes.txt", 400 * 86400, false},
        {"folder", 400 * 86400, false},
    };
    for (const Case& c : cases) {
        fs::create_directory(root / c.name);
        // Ages count back from the same now that removeStale is given, so the one-second margins
        // do not depend on how long the test takes.
        fs::last_write_time(root / c.name, now - std::chrono::duration_cast<fs::file_time_type::duration>(
                                                     std::chrono::duration<double>(c.ageSeconds)));
    }
    ModelHome(root).removeStale(now, 30);
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(root / c.name), c.removed) << c.name;
}

// The root decides, not the name: a model in the bundle is left alone when passed to discard,
// while an item under the root is removed even if its path is spelled with a "." in it.
TEST(ModelHome, DiscardsOnlyItsOwnItems) {
    const testing::TempDir dir;
    fs::create_directories(dir / "Models" / "Face-1.tsmodel");
    fs::create_directories(dir / "Bundle" / "Face.tsmodel");
    const ModelHome home(dir / "Models");
    home.discard(dir / "Bundle" / "Face.tsmodel");
    home.discard(dir.path() / "Models" / "." / "Face-1.tsmodel");
    EXPECT_TRUE(fs::exists(dir / "Bundle" / "Face.tsmodel"));
    EXPECT_FALSE(fs::exists(dir / "Models" / "Face-1.tsmodel"));
}

} // namespace
} // namespace tarnix
