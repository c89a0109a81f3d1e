/*
 * Checks that a path turned into a file URL and parsed again comes back unchanged, and that text
 * which is not a well-formed file URL with a path yields nothing.
 */
#include <gtest/gtest.h>

#include "domain/base/file_url.h"

namespace tarnix {
namespace {

TEST(FileURL, PathsComeBackFromTheirURLs) {
    for (const char* path : {"/Volumes/Work/My Library #2.fcpbundle", "/srv/a%b/Été.fcpbundle", "/x"})
        EXPECT_EQ(filePath(fileURL(path)), path) << path;
}

TEST(FileURL, OnlyFileURLsWithAPathHaveOne) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // Accepted rows drop the localhost host, the query and the fragment, and %20 decodes to a
    // space. A raw space, the cut-off escape %2 and the non-hex %zz give nullopt.
    const Case cases[] = {
        {"file:///Users/me/Library.fcpbundle", "/Users/me/Library.fcpbundle"},
        {"file://localhost/Users/me/A%20B.fcpbundle?x#y", "/Users/me/A B.fcpbundle"},
        {"file:/Users/me/L.fcpbundle", "/Users/me/L.fcpbundle"},
        {"file:///Users/me/My Library.fcpbundle", std::nullopt},
        {"file:///Users/me/%2", std::nullopt},
        {"file:///Users/me/%zz", std::nullopt},
        {"file://", std::nullopt},
        {"http://example.com/Library.fcpbundle", std::nullopt},
        {"/Users/me/Library.fcpbundle", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(filePath(c.url), c.path) << c.url;
}

} // namespace
} // namespace tarnix
