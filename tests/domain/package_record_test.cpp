/*
 * Checks the small values around a project package: the sentences and equality of its errors, the
 * reading of its role from text, and the span of dates of a shoot.
 */
#include <gtest/gtest.h>

#include "domain/projects/package_error.h"
#include "domain/projects/package_record.h"
#include "domain/time/shoot_span.h"

namespace tarnix {
namespace {

TEST(PackageError, Sentences) {
    EXPECT_STREQ(PackageError::empty().what(), "This package has no project in it.");
    const PackageError other = PackageError::publishedByOther("Assistant Editor", "edit-2");
    EXPECT_STREQ(other.what(), "Assistant Editor published this project.");
    EXPECT_EQ(other.machine(), "edit-2");
    EXPECT_EQ(other.which(), PackageError::Case::publishedByOther);
    // The machine takes part in equality although the sentence leaves it out, so two errors can
    // read alike and still differ.
    EXPECT_NE(other, PackageError::publishedByOther("Assistant Editor", "edit-3"));
    EXPECT_EQ(PackageError::otherModel(), PackageError::otherModel());
    EXPECT_NE(PackageError::empty(), PackageError::otherModel());
}

TEST(PackageRecord, RolesReadOnlyTheirExactTexts) {
    EXPECT_EQ(packageRoleFromText("copied"), PackageRecord::Role::copied);
    EXPECT_EQ(packageRoleFromText("published"), PackageRecord::Role::published);
    EXPECT_FALSE(packageRoleFromText("Published"));
}

TEST(ShootSpan, OrdersItsDates) {
    // Dates given in reverse are swapped, so start is not after end.
    const ShootSpan span = ShootSpan::between(Date{20}, Date{10});
    EXPECT_EQ(span.start, Date{10});
    EXPECT_EQ(span.end, Date{20});
    EXPECT_EQ(ShootSpan::between(Date{10}, Date{20}), span);
}

} // namespace
} // namespace tarnix
