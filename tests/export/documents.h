#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "domain/footage/clip.h"
#include "export/fcpxml_item.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tarnix::testing {

// Clips whose files exist (empty files in a temporary folder), so the
// writers' offline test passes.
class ExportFixture : public ::testing::Test {
protected:
    Clip clip(std::int64_t id, const std::string& filename, MediaKind kind = MediaKind::video, double fps = 25,
              double duration = 60) {
        Clip clip;
        clip.id = ClipID(id);
        clip.filename = filename;
        clip.path = (folder / filename).string();
        std::ofstream(clip.path).put('\0');
        clip.kind = kind;
        clip.fps = kind == MediaKind::video ? fps : 0;
        clip.duration = kind == MediaKind::photo ? 0 : duration;
        clip.width = kind == MediaKind::audio ? 0 : 1920;
        clip.height = kind == MediaKind::audio ? 0 : 1080;
        clip.hasAudio = kind != MediaKind::photo;
        return clip;
    }

    static FCPXML::Item item(const Clip& clip, double start, double end) {
        FCPXML::Item item;
        item.clip = clip;
        item.range = {start, end};
        return item;
    }

    // xmllint's verdict on the text, run as a fixed argument list; the DTD
    // check is made only when a DTD is given.
    bool xmllintAccepts(const std::string& text, const char* dtd = nullptr) {
        const std::filesystem::path file = folder / ("document-" + std::to_string(++written) + ".xml");
        std::ofstream(file) << text;
        std::vector<std::string> arguments{"xmllint", "--noout"};
        if (dtd) {
            arguments.push_back("--dtdvalid");
            arguments.push_back(dtd);
        }
        arguments.push_back(file.string());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "xmllint could not be started (Debian's libxml2-utils)";
            return false;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Every FCPXML document a test writes goes through Final Cut Pro's DTD.
    void expectValidFCPXML(const std::string& text) { expectValidAgainst(text, TARNIX_FCPXML_DTD); }

    // Without the DTD a developer's run skips the check; a CI run (CI=true)
    // fails, so that a run without its fixture cannot read as passed.
    void expectValidAgainst(const std::string& text, const std::filesystem::path& dtd) {
        if (!std::filesystem::exists(dtd)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string_view(ci) == "true")
                ADD_FAILURE() << "No FCPXML 1.11 DTD at " << dtd << ": CI runs the DTD check";
            else
                GTEST_SKIP() << "No FCPXML 1.11 DTD at " << dtd << ": the DTD check is skipped";
            return;
        }
        EXPECT_TRUE(xmllintAccepts(text, dtd.c_str())) << text;
    }

    TempDir folder;
    int written = 0;
};

// The lines of a text that contain a piece.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& piece) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.find(piece) != std::string::npos) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace tarnix::testing
