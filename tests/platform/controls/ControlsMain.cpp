#include "ControlsFixture.h"

// Every test of the controls runs with one application on the in-memory
// display.
static ::testing::Environment* const sApplication
    = ::testing::AddGlobalTestEnvironment(new HeadlessApplication());
