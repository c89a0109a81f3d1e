/*
 * Pins down what makes two editing records the same value, for shots, stacks, ranges, annotations
 * and saved searches. Each test starts from one record, changes a field in a copy and compares the
 * two. Where records must be equal their hashes are compared too, since unordered containers lose
 * entries when equal values hash apart.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/editorial/annotation.h"
#include "domain/editorial/stack.h"
#include "domain/footage/shot.h"
#include "domain/search/saved_search.h"

namespace tarnix {
namespace {

template <class Record>
void expectSame(const Record& a, const Record& b) {
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Record>{}(a), std::hash<Record>{}(b));
}

TEST(EditingRecords, ShotsDifferingOnlyInRejectedAreDifferentValues) {
    const Shot kept{ShotID(7), ClipID(2), {1.0, 4.5}, 2.0, false};
    Shot culled = kept;
    culled.rejected = true;
    EXPECT_NE(kept, culled);
    EXPECT_EQ(kept.id, culled.id);
    // The second kept merges with the first and culled stays apart, hence 2. The extra parentheses
    // keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::unordered_set<Shot>{kept, culled, kept}.size()), 2u);

    Shot negativeZero = kept;
    negativeZero.keyframe = 0.0;
    Shot zero = negativeZero;
    zero.keyframe = -0.0;
    // The two zeros compare equal although their bits differ, so the hash must not be taken from
    // the raw bits.
    expectSame(negativeZero, zero);
}

TEST(EditingRecords, AbsentOptionalsDifferFromEmptyOnes) {
    const Stack handMade{StackID(1), ProjectID(1), "Selects", 0, std::nullopt, std::nullopt};
    Stack withTarget = handMade;
    withTarget.targetSeconds = 0.0;
    EXPECT_NE(handMade, withTarget);
    // Hashes of different values may collide in general; this asks for more, that the presence of
    // a target of 0 feeds the hash.
    EXPECT_NE(std::hash<Stack>{}(handMade), std::hash<Stack>{}(withTarget));

    const Range byHand{RangeID(3), StackID(1), ShotID(9), {2, 5}, 0, std::nullopt, std::nullopt};
    Range picked = byHand;
    picked.moment = "";
    EXPECT_NE(byHand, picked);
    // Cleared again so that the next comparison rests on the other text alone.
    picked.moment.reset();
    picked.why = "";
    EXPECT_NE(byHand, picked);
}

TEST(EditingRecords, TextsCompareUnderCanonicalEquivalence) {
    // "Café" with the accent as one scalar and as a combining mark.
    const std::string composed = "Caf\xC3\xA9", decomposed = "Cafe\xCC\x81";
    // The two spellings differ in length, 5 bytes against 6, so neither a byte comparison nor a
    // hash over the bytes would treat them as equal.
    const Stack a{StackID(1), ProjectID(1), composed, 2, 90.0, composed};
    Stack b = a;
    b.name = decomposed;
    b.chapter = decomposed;
    expectSame(a, b);

    const Annotation note{AnnotationID(4), ShotID(9), {1, 2}, composed, Date{1.7e9}};
    Annotation same = note;
    same.text = decomposed;
    expectSame(note, same);
    same.createdAt = Date{1.7e9 + 1};
    EXPECT_NE(note, same);
}

TEST(SavedSearch, IdsAndPositionsTellApartSameNameAndQuery) {
    const SavedSearch first{SavedSearchID(1), "Vows", "vows close up", 0, Date{100}};
    SavedSearch other = first;
    other.id = SavedSearchID(2);
    EXPECT_NE(first, other);
    // Starting again from first undoes the changed id, so the position alone makes the difference.
    other = first;
    other.position = 1;
    EXPECT_NE(first, other);
    expectSame(first, SavedSearch{SavedSearchID(1), "Vows", "vows close up", 0, Date{100}});
}

} // namespace
} // namespace tarnix
