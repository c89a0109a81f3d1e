/*
 * Checks the two questions asked of a footage file: whether its content is still what was read,
 * and whether it has stopped being written. The first takes two steps, since needsFingerprint
 * tells from size and time whether a fingerprint has to be read, and lookAt then gives the
 * verdict. The second, settled, compares the file's stamp with the clock and with an earlier look.
 */
#include <gtest/gtest.h>

#include "domain/footage/file_stamp.h"

namespace tarnix {
namespace {

constexpr double noon = 1714564800; // 2024-05-01T12:00:00Z

// A time alone never says the content changed; the size or the
// fingerprint does. Nothing is decided while a fingerprint the comparison
// needs is missing, and a clip kept without one takes the look as the same
// file.
TEST(FileStamp, OnlyAnotherSizeOrFingerprintSaysTheContentChanged) {
    const std::optional<std::string> same = "00000000000000aa", other = "00000000000000bb", none;
    // A kept file holds the stamp, as size and time, then the fingerprint, and last whether an
    // earlier look already found the content changed.
    const KeptFile read{{100, noon}, same, false};
    const KeptFile readBeforeFingerprints{{100, noon}, none, false};
    const KeptFile foundChanged{{100, noon}, same, true};
    const KeptFile withoutATime{{100, std::nullopt}, same, false};
    const KeptFile withoutASize{{std::nullopt, noon}, same, false};
    const FileLook unchanged = FileLook::unchanged, restamped = FileLook::restamped, changed = FileLook::changed;
    struct Case {
        const char* name;
        // Refers to the kept files declared above, so they have to outlive the table.
        const KeptFile& kept;
        FileStamp seen;
        bool needsFingerprint;
        std::optional<std::string> fingerprint;
        FileLook look;
    };
    // Another size decides at once, without a fingerprint. With the same size and another time the
    // fingerprint is needed: a match means restamped, a difference changed. Where no fingerprint
    // was kept, one is asked for even if the stamp matches, and any answer gives restamped, since
    // there is nothing to compare it with. A rewrite that keeps both size and time goes unnoticed.
    // A file found changed before and then put back is restamped, not unchanged.
    const Case cases[] = {
        {"the same", read, {100, noon}, false, none, unchanged},
        {"grown", read, {101, noon + 60}, false, none, changed},
        {"shrunk, the time kept", read, {90, noon}, false, none, changed},
        {"touched", read, {100, noon + 37 * 60}, true, same, restamped},
        {"copied without its times", read, {100, noon + 83 * 60}, true, same, restamped},
        {"read in another time zone", read, {100, noon - 3600}, true, same, restamped},
        {"rewritten at the same size", read, {100, noon + 60}, true, other, changed},
        {"rewritten in the same second", read, {100, noon}, false, none, unchanged},
        {"moved, its content unread", read, {100, noon + 60}, true, none, FileLook::undecided},
        {"read before fingerprints, moved", readBeforeFingerprints, {100, noon + 60}, true, other, restamped},
        {"read before fingerprints, moved, unread", readBeforeFingerprints, {100, noon + 60}, true, none, restamped},
        {"read before fingerprints, standing", readBeforeFingerprints, {100, noon}, true, same, restamped},
        {"read before fingerprints, grown", readBeforeFingerprints, {200, noon}, false, none, changed},
        {"kept without a time", withoutATime, {100, noon}, false, none, restamped},
        {"kept without a size", withoutASize, {100, noon}, false, none, restamped},
        {"found changed before, still other", foundChanged, {100, noon + 60}, true, other, changed},
        {"found changed before, put back", foundChanged, {100, noon + 600}, true, same, restamped},
        {"found changed before, grown", foundChanged, {300, noon}, false, none, changed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needsFingerprint(c.kept, c.seen), c.needsFingerprint) << c.name;
        EXPECT_EQ(lookAt(c.kept, c.seen, c.fingerprint), c.look) << c.name;
    }
}

TEST(FileStamp, SettledOnceOldEnoughOrUnchangedOverTheHold) {
    const Date now{noon};
    struct Case {
        const char* name;
        FileStamp seen;
        std::optional<FileStamp> earlier;
        // Seconds between the earlier look and this one; it stays 0 where there was no earlier
        // look.
        double since;
        bool settled;
    };
    // Either ground is enough. A file written 60 seconds ago is past the age of 30; one written a
    // second ago has to show the same stamp over the hold of 2 seconds, and exactly 2 will do. A
    // time ahead of the clock never counts as old, so such a file settles through the hold alone.
    // Without a time there is no age to wait for, and the file counts as settled at the first
    // look.
    const Case cases[] = {
        {"written long ago", {100, noon - 60}, std::nullopt, 0, true},
        {"just written, first look", {100, noon - 1}, std::nullopt, 0, false},
        {"unchanged over the hold", {100, noon - 1}, FileStamp{100, noon - 1}, 2, true},
        {"unchanged, looked at too soon", {100, noon - 1}, FileStamp{100, noon - 1}, 1, false},
        {"grown since the last look", {200, noon - 1}, FileStamp{100, noon - 3}, 2, false},
        {"dated ahead of this clock, standing still", {100, noon + 600}, FileStamp{100, noon + 600}, 2, true},
        {"dated ahead of this clock, first look", {100, noon + 600}, std::nullopt, 0, false},
        {"no time to tell by", {100, std::nullopt}, std::nullopt, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(settled(c.seen, c.earlier, c.since, now, 30, 2), c.settled) << c.name;
}

} // namespace
} // namespace tarnix
