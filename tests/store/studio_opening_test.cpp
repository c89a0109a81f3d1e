#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "store/projects.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Another copy of Tarnix holds a long write (a large package copy, say)
// while this one opens the same studio: opening reads what it needs and
// writes nothing a studio at the current version already has, so it never
// waits for the write lock.
TEST(StudioOpening, OpensWhileAnotherProcessHoldsAWrite) {
    StudioFixture studio;
    studio.addProject("Shoot");
    studio.close();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(done[1]);
        int code = 1;
        try {
            Connection writer(studio.path.string());
            writer.exec("BEGIN IMMEDIATE; INSERT INTO timing (action, ms, at) VALUES ('copy', 1, 0);");
            char byte = 1;
            if (write(ready[1], &byte, 1) == 1 && read(done[0], &byte, 1) >= 0) code = 0;
            writer.exec("ROLLBACK");
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    close(ready[1]);
    close(done[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    try {
        StudioStore store(studio.path);
        EXPECT_EQ(projects(store).size(), 1u);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "opening failed: " << error.what();
    }
    // Closing lets the writer go on every path.
    close(done[1]);
    close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace tarnix
