#include <gtest/gtest.h>

#include "app/keys/keymap_center.h"
#include "support/scoped_variable.h"

namespace tarnix::testing {
namespace {

// The windows read their chords from the application's one keymap center:
// the run makes it first, from the presets the application ships, before
// any test changes where the resources are.
class SharedKeymap final : public ::testing::Environment {
public:
    void SetUp() override {
        const ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

const auto* const sharedKeymap = ::testing::AddGlobalTestEnvironment(new SharedKeymap);

} // namespace
} // namespace tarnix::testing
