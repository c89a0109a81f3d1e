/*
 * Checks the parameter record of the speaker PLDA: its JSON form, the choice between two places
 * for the file, and the transform of an embedding. The tests share one tiny hand-made record, so
 * expected values can be worked out on paper. Refused records take two paths: load passes over a
 * bad file to the next one, while transform on an invalid record returns an empty vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "media/speaker_plda.h"
#include "media/whole_file.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// D = 3, L = 2: the projection keeps the first two inputs.
SpeakerPLDA parameters() {
    // Matrices are stored row by row: lda has L * D = 6 values and tr has L * L = 4. The rows of
    // tr, (0, 1) and (2, 0), swap the two values and double the one that ends up second, so a
    // mix-up of rows and columns would show.
    SpeakerPLDA plda;
    plda.dimension = 3;
    plda.ldaDimension = 2;
    plda.mean1 = {1, 1, 1};
    plda.lda = {1, 0, 0, 1, 0, 0};
    plda.mean2 = {0, 0};
    plda.mu = {0.5f, 0};
    plda.tr = {0, 1, 2, 0};
    plda.psi = {0.1f, 0.2f};
    plda.threshold = 0.3f;
    plda.fa = 0.07f;
    plda.fb = 0.8f;
    return plda;
}

void write(const std::filesystem::path& file, const nlohmann::json& json) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << writeJson(json);
}

TEST(SpeakerPLDA, WritesAndReadsTheShippedKeys) {
    const nlohmann::json json = parameters();
    // The keys come out sorted, capitals first, and floats keep their short form, 0.07, without
    // the extra digits that widening to double would bring.
    EXPECT_EQ(writeJson(json),
              R"({"Fa":0.07,"Fb":0.8,"dimension":3,"lda":[1,0,0,1,0,0],"lda_dimension":2,"mean1":[1,1,1],)"
              R"("mean2":[0,0],"mu":[0.5,0],"psi":[0.1,0.2],"threshold":0.3,"tr":[0,1,2,0]})");
    EXPECT_EQ(json.get<SpeakerPLDA>(), parameters());
}

TEST(SpeakerPLDA, LoadsTheFirstValidFile) {
    testing::TempDir dir;
    EXPECT_EQ(SpeakerPLDA::load(dir.path()), std::nullopt);

    SpeakerPLDA top = parameters();
    // The threshold is the only difference between the two files, so it tells which one was
    // loaded.
    top.threshold = 1;
    write(dir / "diarization" / "SpeakerPLDA.json", parameters());
    write(dir / "SpeakerPLDA.json", top);
    EXPECT_EQ(SpeakerPLDA::load(dir.path()), top);

    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> spoil;
    };
    // Each entry spoils the valid top file in one way, and load must then fall through to the copy
    // under diarization. 1e300 is a valid double, but a float ends near 3.4e38.
    const Case spoiled[] = {
        {"camel-case key",
         [](nlohmann::json& j) {
             j["ldaDimension"] = j["lda_dimension"];
             j.erase("lda_dimension");
         }},
        {"lda one short", [](nlohmann::json& j) { j["lda"].erase(0); }},
        {"tr one long", [](nlohmann::json& j) { j["tr"].push_back(0); }},
        {"zero dimension",
         [](nlohmann::json& j) {
             // The arrays sized by the dimension are emptied as well, so their lengths agree with
             // 0 and only the zero itself is left to refuse.
             j["dimension"] = 0;
             j["mean1"] = nlohmann::json::array();
             j["lda"] = nlohmann::json::array();
         }},
        {"text for a number", [](nlohmann::json& j) { j["Fa"] = "0.07"; }},
        {"fractional dimension", [](nlohmann::json& j) { j["dimension"] = 3.5; }},
        {"beyond a float", [](nlohmann::json& j) { j["psi"][0] = 1e300; }},
        {"not an object",
         [](nlohmann::json& j) {
             j = nlohmann::json::array({1, 2});
         }},
    };
    for (const Case& c : spoiled) {
        nlohmann::json json = top;
        c.spoil(json);
        write(dir / "SpeakerPLDA.json", json);
        EXPECT_EQ(SpeakerPLDA::load(dir.path()), parameters()) << c.name;
    }
    // Text that breaks off is passed over like a record with bad values.
    std::ofstream(dir / "SpeakerPLDA.json") << "{\"dimension\":";
    EXPECT_EQ(SpeakerPLDA::load(dir.path()), parameters());
    std::filesystem::remove(dir / "diarization" / "SpeakerPLDA.json");
    // Only the broken file is left now, so there is nothing to load.
    EXPECT_EQ(SpeakerPLDA::load(dir.path()), std::nullopt);
}

TEST(SpeakerPLDA, Transform) {
    const SpeakerPLDA plda = parameters();
    // Centred (3, 4, 0) scales to length √3, projects to its first two
    // values, scales to length √2, less mu, rotated by tr.
    const double a = 3 * std::sqrt(2.0) / 5, b = 4 * std::sqrt(2.0) / 5;
    // Less mean1 this is (3, 4, 0), of length 5. The result is about 1.131 and 2 * (0.849 - 0.5) =
    // 0.697.
    const std::vector<float> out = plda.transform({4, 5, 1});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], b, 1e-6);
    EXPECT_NEAR(out[1], 2 * (a - 0.5), 1e-6);

    // The distance from mean1 does not count.
    const std::vector<float> far = plda.transform({7, 9, 1});
    EXPECT_NEAR(far[0], out[0], 1e-6);
    EXPECT_NEAR(far[1], out[1], 1e-6);

    // An input of the wrong length gives L zeros, unlike an invalid record, which gives an empty
    // vector.
    EXPECT_EQ(plda.transform({1, 2}), (std::vector<float>{0, 0}));
    // Only mu is left to act: (0 - 0.5) * 2 = -1 in the second place.
    EXPECT_EQ(plda.transform({1, 1, 1}), (std::vector<float>{0, -1})); // a zero vector stays zero

    SpeakerPLDA broken = plda;
    broken.tr.pop_back();
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(broken.transform({4, 5, 1}), std::vector<float>{});
}

// A fuzzer's crash input, kept in its corpus: L zeros for a record that
// declares a huge L and holds nothing would be terabytes.
TEST(SpeakerPLDA, InvalidRecordTransformsToNothing) {
    const std::string json =
        readWholeFile(std::filesystem::path(TARNIX_FUZZ_CORPUS) / "speaker_plda" / "crash-huge-lda-dimension.json");
    // Reading the JSON does not check the sizes against each other, so the record arrives here and
    // isValid has to refuse it.
    const auto plda = parseJson(json).get<SpeakerPLDA>();
    EXPECT_FALSE(plda.isValid());
    EXPECT_EQ(plda.transform({1, 2, 3}), std::vector<float>{});
}

} // namespace
} // namespace tarnix
