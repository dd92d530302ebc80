// Host calls that fail inside the shared family helpers fail the running test.
#include <gtest/gtest.h>

#include "testkit/FamilyBuilding.h"

namespace {

void FailTest(const std::string& what) { ADD_FAILURE() << what; }

const bool kInstalled = (testsupport::SetFailureReporter(FailTest), true);

}  // namespace
