/*
 * Publishes projects as package folders from one studio and copies or updates them in another,
 * using real files in a temporary folder. A package carries a manifest, a database and proxies;
 * each studio's store also records whether it published or copied the package, and that role
 * decides whether updates apply. The tests follow a package through publishing, copying, growth
 * and a move, then through refusals of foreign, mismatched or altered packages. After a refusal
 * they check that nothing was left in the receiving studio. Many steps reuse the card and studios
 * of earlier ones, so their order matters.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/footage/add_media.h"
#include "core/packages/package_commands.h"
#include "core/packages/project_package.h"
#include "core/studio/user_message.h"
#include "domain/base/json.h"
#include "domain/projects/package_error.h"
#include "store/clips.h"
#include "store/folders.h"
#include "store/projects.h"
#include "store/vector_models.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

namespace fs = std::filesystem;

// Returns the message of the exception the body throws, or an empty string when it returns
// normally, so that a refusal and a success can both be compared as text. Anything thrown that
// does not derive from std::exception passes through.
std::string refusal(const std::function<void()>& body) {
    try {
        body();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(ProjectPackage, ManifestsReadBackAndRefuseWhatIsMissing) {
    const ProjectPackage::Manifest written{"Ada Lovelace", "studio-mac", Date{1773480600}, 12, "Wedding"};
    const nlohmann::json object = parseJson(ProjectPackage::manifestText(written));
    EXPECT_EQ(ProjectPackage::manifestFromJSON(object), written);
    // 1773480600 seconds after the Unix epoch is 09:30 UTC on 14 March 2026. The text is written
    // in whole seconds, and the variant with a fraction further down does not read back.
    EXPECT_EQ(object["publishedAt"], "2026-03-14T09:30:00Z");

    // Unknown keys are ignored, so a manifest with additional fields still reads as the same
    // value. A missing key or one of the wrong type, such as "12" for a number, makes the whole
    // manifest unreadable instead of falling back to a default.
    nlohmann::json extra = object;
    extra["colour"] = "blue";
    EXPECT_EQ(ProjectPackage::manifestFromJSON(extra), written);
    nlohmann::json noClips = object;
    noClips.erase("clips");
    EXPECT_FALSE(ProjectPackage::manifestFromJSON(noClips));
    nlohmann::json fractional = object;
    fractional["publishedAt"] = "2026-03-14T09:30:00.5Z";
    EXPECT_FALSE(ProjectPackage::manifestFromJSON(fractional));
    nlohmann::json wrongType = object;
    wrongType["clips"] = "12";
    EXPECT_FALSE(ProjectPackage::manifestFromJSON(wrongType));

    struct Case {
        const char* host;
        const char* machine;
    };
    // Only a complete ".local" ending is cut off. "x.localdomain" merely contains those characters
    // and has to stay whole.
    const Case hosts[] = {
        {"studio-mac.local", "studio-mac"}, {"render01", "render01"}, {"x.localdomain", "x.localdomain"}};
    for (const Case& c : hosts) EXPECT_EQ(ProjectPackage::machineName(c.host), c.machine);
}

TEST(ProjectPackage, ListsThePackagesDirectlyInAFolderInByteOrder) {
    TempDir folder;
    // Each name tests one rule: the capital B sorts before the small a by byte value, the
    // extension in capitals does not match, and the package inside "sub" is too deep to be listed.
    for (const char* name : {"B.tarnixproject", "a.tarnixproject", "C.TARNIXPROJECT", "sub/D.tarnixproject"})
        fs::create_directories(folder / name);
    writeFile(folder / "notes.txt");
    EXPECT_EQ(ProjectPackage::packages(folder.path()),
              (std::vector<fs::path>{folder / "B.tarnixproject", folder / "a.tarnixproject"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ProjectPackage::packages(folder / "missing").empty());
}

// Two studios on two computers, the footage on a drive both reach.
struct PackagesTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    FootageService publishing;
    FootageService copying;
    TempDir drive;
    fs::path card = drive / "Card";
    // Members are initialized in the order they are declared, so the publishing service has to
    // stand above the project made in its store, just as the drive has to stand above the card.
    ProjectID shoot = createProject(publishing.store(), "Shoot", {}, true).id;

    // Records a clip in the publisher's project without creating a file at the path. A test that
    // needs the footage on disk has to write it itself, as the one that adds a whole folder does.
    Clip footage(const std::string& path) {
        return *addClip(publishing.store(), shoot, path, std::nullopt, MediaKind::video, 10);
    }

    // Publishes to the card, and by default refuses to replace a package that belongs to another
    // publisher.
    fs::path publish(bool replacingOthers = false) {
        return publishProject(publishing.studio(), shoot, card, false, replacingOthers);
    }

    // Writes the manifest alone, with no database or proxies, which suits checks that depend only
    // on what a package announces.
    void writeManifest(const fs::path& package, const ProjectPackage::Manifest& manifest) {
        writeFile(package / "package.json", ProjectPackage::manifestText(manifest));
    }
};

TEST_F(PackagesTest, APublishedProjectCopiesIntoAnotherStudioWithItsProxies) {
    const Clip onCard = footage((card / "Day1" / "A001.mov").string());
    footage("/elsewhere/B.mov");
    // The proxy goes into the publishing studio's folder for this clip, where publishing has to
    // pick it up. The second clip gets none, so a clip without proxies is covered too.
    writeFile(publishing.studio().proxy.proxyFolder(onCard.id) / "0.jpgs", "frames");

    const fs::path package = publish();
    EXPECT_EQ(package, card / "Shoot.tarnixproject");
    const auto manifest = ProjectPackage::manifest(package);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->clips, 2);
    EXPECT_EQ(manifest->project, "Shoot");
    // Inside the package, proxies are filed under the publisher's clip id. The copying studio
    // gives the clip an id of its own, so the copy has to file them anew under that one, which the
    // check on the copied clip's folder covers.
    EXPECT_TRUE(fs::exists(package / "Proxy" / std::to_string(onCard.id.raw) / "0.jpgs"));
    // Once publishing has returned, no entry on the card may still carry a ".partial-" name.
    for (const auto& entry : fs::directory_iterator(card))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos);
    const std::vector<PackageRecord> published = packages(publishing.store());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].role, PackageRecord::Role::published);

    const PackageCopy copy = copyPackage(copying.studio(), package, std::nullopt, false);
    ASSERT_EQ(copy.clips.size(), 2u);
    const std::optional<Project> copied = project(copying.store(), copy.project);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->inSearch);
    EXPECT_EQ(copy.clips[0].path, (card / "Day1" / "A001.mov").string());
    EXPECT_EQ(copy.clips[1].path, "/elsewhere/B.mov");
    EXPECT_TRUE(fs::exists(copying.studio().proxy.proxyFolder(copy.clips[0].to) / "0.jpgs"));
    EXPECT_EQ(packages(copying.store()).at(0).role, PackageRecord::Role::copied);

    // Naming the project copies into it instead of making a new one. Both clips are already there,
    // so they are counted as skipped and not added twice.
    const PackageCopy again = copyPackage(copying.studio(), package, copy.project, false);
    EXPECT_TRUE(again.clips.empty());
    EXPECT_EQ(again.skipped, 2);

    // The publisher adds a clip and publishes again.
    footage((card / "Day2" / "A002.mov").string());
    publish();
    // The update returns the number of clips it added: the package now has three, the copy held
    // two.
    EXPECT_EQ(updateProject(copying.studio(), copy.project), 1);
    EXPECT_EQ(updateProject(publishing.studio(), shoot), 0); // published here, not copied

    // The footage moved together with its package still resolves.
    const fs::path moved = drive / "Moved";
    // The clip's path follows the package: what lay beside it on the card is looked for beside it
    // under "Moved". No footage file was ever written in this test, so the path is worked out
    // without the file being there.
    fs::rename(card, moved);
    const PackageCopy elsewhere = copyPackage(copying.studio(), moved / "Shoot.tarnixproject", std::nullopt, false);
    ASSERT_EQ(elsewhere.clips.size(), 3u);
    EXPECT_EQ(elsewhere.clips[0].path, (moved / "Day1" / "A001.mov").string());
}

TEST_F(PackagesTest, AddingAFolderCopiesInThePackagesDirectlyInsideIt) {
    const fs::path file = card / "Day1" / "A001.mov";
    writeFile(file, "frames");
    footage(file.string());
    const fs::path package = publish();
    // Read from the manifest and not spelled out, so the test holds under whatever name the studio
    // publishes.
    const std::string publisher = ProjectPackage::manifest(package)->publisher;

    // Unknown here: the package becomes a project, which holds the card's
    // file, so nothing more is added.
    const MediaImport first = addMedia(copying.studio(), {card}, std::nullopt);
    const std::vector<PackageRecord> copied = packages(copying.store());
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].role, PackageRecord::Role::copied);
    ASSERT_TRUE(first.project);
    EXPECT_EQ(first.project->id, copied[0].project);
    // The flag stays false although a project was made, because it came from the package and not
    // from the added files.
    EXPECT_FALSE(first.createdProject);
    EXPECT_TRUE(first.added.empty());
    EXPECT_EQ(first.fromPackage, publisher);

    // Copied before: what the package gained since comes in.
    writeFile(card / "Day2" / "A002.mov", "frames");
    footage((card / "Day2" / "A002.mov").string());
    publish();
    const MediaImport second = addMedia(copying.studio(), {card}, std::nullopt);
    // The package is recognized from its first copy: there is still one record, and the same
    // project grows from one clip to two.
    EXPECT_EQ(packages(copying.store()).size(), 1u);
    EXPECT_EQ(clipsIn(copying.store(), copied[0].project).size(), 2u);
    EXPECT_TRUE(second.added.empty());
    EXPECT_EQ(second.fromPackage, publisher);

    // Published here: nothing is copied, and a named project takes no
    // package at all.
    const std::size_t projectsBefore = projects(publishing.store()).size();
    EXPECT_EQ(addMedia(publishing.studio(), {card}, std::nullopt).fromPackage, publisher);
    EXPECT_EQ(projects(publishing.store()).size(), projectsBefore);
    EXPECT_EQ(addMedia(copying.studio(), {card}, std::optional(copied[0].project)).fromPackage, std::nullopt);

    // A manifest that does not read leaves no publisher.
    writeFile(package / "package.json", "{");
    EXPECT_EQ(addMedia(copying.studio(), {card}, std::nullopt).fromPackage, std::nullopt);
}

TEST_F(PackagesTest, PublishingLeavesAnotherPublishersPackageAlone) {
    footage((card / "A001.mov").string());
    const fs::path package = card / "Shoot.tarnixproject";
    writeManifest(package, {"Grace Hopper", "other-computer", Date{1000}, 1, "Shoot"});
    // Kept as text so that the comparison after the refusal shows whether the manifest was
    // rewritten.
    const std::string before = ProjectPackage::manifestText(*ProjectPackage::manifest(package));

    EXPECT_EQ(refusal([&] { publish(); }), "Grace Hopper published this project.");
    EXPECT_EQ(ProjectPackage::manifestText(*ProjectPackage::manifest(package)), before);

    publish(true);
    EXPECT_EQ(ProjectPackage::manifest(package)->clips, 1);
    // Nothing catches an exception here, so a refusal would fail the test. It passes because the
    // replaced manifest now names this account as the publisher.
    publish(); // now this account's own
}

TEST_F(PackagesTest, APackageNameMustBeOneFolderName) {
    // The project's name becomes the name of the package folder. "../Escaped" would land in the
    // drive folder, one level above the card, and "a/b" in a folder below it. Only the fact of a
    // refusal is checked, not its wording.
    for (const char* name : {"../Escaped", "a/b", ".."}) {
        renameProject(publishing.store(), shoot, name);
        EXPECT_NE(refusal([&] { publish(); }), "") << name;
    }
    EXPECT_FALSE(fs::exists(drive / "Escaped.tarnixproject"));
    // An id that belongs to no project is refused with the same sentence as an empty package.
    EXPECT_EQ(refusal([&] { publishProject(publishing.studio(), ProjectID{999}, card, false, false); }),
              PackageError::empty().what());
}

TEST_F(PackagesTest, AFreshStudioTakesOnlyAPackageOfItsEmbeddersModel) {
    footage((card / "A001.mov").string());
    // Records a model for the publisher that differs from the one the copying studio runs, so that
    // the two sets of vectors cannot be compared.
    recordVectorModel(publishing.store(), VectorFamily::frame, "other model", 768);
    const fs::path package = publish();
    const std::string sentence = refusal([&] { copyPackage(copying.studio(), package, std::nullopt, false); });
    EXPECT_TRUE(sentence.ends_with("Update Tarnix on both computers.")) << sentence;
    // The refusal must leave neither a project nor a recorded model behind. The second half of the
    // test also depends on this, since it uses the same studio as a fresh one.
    EXPECT_TRUE(projects(copying.store()).empty());
    EXPECT_FALSE(vectorModel(copying.store(), VectorFamily::frame));

    // The same name and size as the embedder copies in and is recorded.
    const std::string running = copying.studio().adapters.embedder->name();
    FootageService matching;
    const ProjectID other = createProject(matching.store(), "Shoot", {}, true).id;
    addClip(matching.store(), other, (card / "A001.mov").string(), std::nullopt, MediaKind::video, 10);
    recordVectorModel(matching.store(), VectorFamily::frame, running, copying.studio().adapters.embedder->dimension());
    // Goes to the drive and not the card, because the card already holds a "Shoot.tarnixproject"
    // made by the other studio.
    const fs::path same = publishProject(matching.studio(), other, drive.path(), false, false);
    EXPECT_EQ(copyPackage(copying.studio(), same, std::nullopt, false).clips.size(), 1u);
    EXPECT_EQ(vectorModel(copying.store(), VectorFamily::frame)->name, running);
}

// The entry made anew by `make`, whatever it was.
void replacedBy(const fs::path& entry, const std::function<void()>& make) {
    // The old entry has to go first, since a link or pipe cannot be created under a name that is
    // taken. remove_all does not follow links, so for an entry that is a link only the link itself
    // goes.
    fs::remove_all(entry);
    make();
}

// The sentence a caller is shown for the body's failure, or "".
std::string shownFor(const std::function<void()>& body) {
    try {
        body();
        return "";
    } catch (...) {
        // Passing the current exception on lets userMessage see its real type, whereas the refusal
        // helper above reads only the text from what().
        return userMessage(std::current_exception());
    }
}

// A package comes from another computer: what publishing never writes there
// (a link, a pipe, a device, an oversized manifest, a cut database) is
// refused before anything is copied. Followed, a link would bring any file
// this account reads into the studio, and a later publish would carry it
// out; a pipe would hang the studio, a device fill its memory.
TEST_F(PackagesTest, APackageIsReadAsWhatItHolds) {
    const Clip onCard = footage((card / "Day1" / "A001.mov").string());
    const fs::path proxies = publishing.studio().proxy.proxyFolder(onCard.id);
    writeFile(proxies / "0.jpgs", "frames");
    const fs::path published = publish();
    const fs::path secret = drive / "secret.txt";
    writeFile(secret, "only mine");
    // Relative to the package root, so that the same path works in every altered copy.
    const fs::path proxy = fs::path("Proxy") / std::to_string(onCard.id.raw);
    const std::string foreign = "This package holds links or files Tarnix never writes. Nothing was copied.";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string sentence;
    };
    const Case cases[] = {
        {"a proxy file linked out",
         [&](const fs::path& p) {
             replacedBy(p / proxy / "0.jpgs", [&] { fs::create_symlink(secret, p / proxy / "0.jpgs"); });
         },
         foreign},
        {"a clip's proxy folder linked out",
         [&](const fs::path& p) {
             replacedBy(p / proxy, [&] { fs::create_directory_symlink(drive.path(), p / proxy); });
         },
         foreign},
        {"the proxy folder linked out",
         [&](const fs::path& p) {
             replacedBy(p / "Proxy", [&] { fs::create_directory_symlink(drive.path(), p / "Proxy"); });
         },
         foreign},
        {"the database linked to a studio",
         [&](const fs::path& p) {
             // The link points to a genuine studio database, so a check of the contents alone
             // would not notice it. The link itself has to be refused.
             replacedBy(p / "Project.sqlite",
                        [&] { fs::create_symlink(publishing.store().url(), p / "Project.sqlite"); });
         },
         foreign},
        {"package.json a named pipe",
         [](const fs::path& p) {
             // The assertion leaves only this inner lambda when it fails, so the checks in the
             // loop below still run.
             replacedBy(p / "package.json", [&] { ASSERT_EQ(::mkfifo((p / "package.json").c_str(), 0600), 0); });
         },
         foreign},
        {"package.json linked to a device",
         [](const fs::path& p) {
             replacedBy(p / "package.json", [&] { fs::create_symlink("/dev/zero", p / "package.json"); });
         },
         foreign},
        {"package.json past a manifest's size",
         [](const fs::path& p) {
             // A single byte past the limit is used so that an off-by-one in the size check would
             // show.
             writeFile(p / "package.json", std::string(ProjectPackage::mostManifestBytes + 1, ' '));
         },
         foreign},
        {"the database cut short",
         [](const fs::path& p) { fs::resize_file(p / "Project.sqlite", fs::file_size(p / "Project.sqlite") / 2); },
         "This package's database is damaged or was not made by Tarnix. Nothing was copied."},
    };
    for (const Case& c : cases) {
        // Each case alters a fresh copy in a folder of its own, so changes do not add up and the
        // published original stays sound for the steps after the loop. The last folder keeps the
        // name "Shoot.tarnixproject" throughout, leaving the alteration as the only difference.
        const fs::path package = drive / c.name / "Shoot.tarnixproject";
        fs::create_directories(package.parent_path());
        fs::copy(published, package, fs::copy_options::recursive);
        c.change(package);
        EXPECT_EQ(shownFor([&] { copyPackage(copying.studio(), package, std::nullopt, false); }), c.sentence) << c.name;
        // All cases share one copying studio, so a project left by any refusal would show up here.
        EXPECT_TRUE(projects(copying.store()).empty()) << c.name;
    }
    // Refused packages must not leave proxy files behind either, even where the database could be
    // read.
    EXPECT_FALSE(fs::exists(copying.studio().proxy.root / "Proxy"));

    // Copied while sound, its package.json a pipe since: the updates skip
    // it and the update refuses it, neither waiting for a writer.
    const PackageCopy copy = copyPackage(copying.studio(), published, std::nullopt, false);
    fs::remove(published / "package.json");
    ASSERT_EQ(::mkfifo((published / "package.json").c_str(), 0600), 0);
    EXPECT_TRUE(packageUpdates(copying.studio()).empty());
    EXPECT_EQ(shownFor([&] { updateProject(copying.studio(), copy.project); }), foreign);

    // A link that reached a studio's proxies before is not published.
    replacedBy(proxies / "0.jpgs", [&] { fs::create_symlink(secret, proxies / "0.jpgs"); });
    // Publishing also gets past its own earlier package, whose package.json is a pipe by now. The
    // clip's proxy folder held nothing but the link, so the new package has no folder for that
    // clip at all.
    EXPECT_FALSE(fs::exists(publish() / proxy));
}

TEST_F(PackagesTest, UpdatesListPackagesPublishedSinceTheirCopy) {
    StudioStore& store = copying.store();
    struct Case {
        const char* name;
        PackageRecord::Role role;
        std::int64_t held;
        std::int64_t announced;
        double later; // seconds the package was published after the copy
        std::optional<std::int64_t> newClips;
    };
    // The first row reports 5 - 2 = 3 new clips. With 42 held and 40 announced the count stops at
    // 0 instead of going negative, but the update is still listed. An equal date is not newer, and
    // a package published here is never an update, so the last two rows expect no entry.
    const Case cases[] = {
        {"grown", PackageRecord::Role::copied, 2, 5, 60, 3},
        {"fewer than held", PackageRecord::Role::copied, 42, 40, 60, 0},
        {"same second", PackageRecord::Role::copied, 1, 5, 0, std::nullopt},
        {"published here", PackageRecord::Role::published, 1, 5, 60, std::nullopt},
    };
    std::vector<PackageUpdate> expected;
    for (const Case& c : cases) {
        const ProjectID id = createProject(store, c.name, {}, false).id;
        for (std::int64_t i = 0; i < c.held; ++i)
            addClip(store, id, "/f/" + std::to_string(i) + ".mov", std::nullopt, MediaKind::video, 1);
        const fs::path package = drive / (std::string(c.name) + ".tarnixproject");
        writeManifest(package, {"Ada", "mac", Date{2000 + c.later}, c.announced, c.name});
        setPackage(store, PackageRecord{id, package.string(), c.role, "Old", "old", Date{2000}, c.held});
        // The name and machine expected are those of the manifest, not the "Old" and "old" kept in
        // the record since the copy.
        if (c.newClips) expected.push_back({id, *c.newClips, "Ada", "mac"});
    }
    // This record points to a package that was never written, so it has to be left out without an
    // error.
    const ProjectID gone = createProject(store, "gone", {}, false).id;
    setPackage(store, PackageRecord{gone, (drive / "gone.tarnixproject").string(), PackageRecord::Role::copied, "Old",
                                    "old", Date{0}, 0});
    EXPECT_EQ(packageUpdates(copying.studio()), expected);
}

} // namespace
} // namespace tarnix::testing
