// Linked into the test programs of the whole program (the front ends and
// the program itself): every test runs with the front end wired to the
// machine as the program's start-up wires it; a test that substitutes a
// hook restores it through the same call.
#include <gtest/gtest.h>

#include "desktop/app.h"

namespace {

class ProgramWiring : public ::testing::Environment {
public:
    void SetUp() override { install_front_end(); }
};
::testing::Environment* const program_wiring_environment = ::testing::AddGlobalTestEnvironment(new ProgramWiring);

}  // namespace
