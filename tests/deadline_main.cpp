// The main of the suites whose tests run the check in their own process:
// each test has a deadline of its own, so that one that loops fails in seconds.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deadline.h"

namespace {

class Deadlines : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    support::SetDeadline(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { support::EndDeadline(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A death test's child then runs this main again, with a deadline of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::UnitTest::GetInstance()->listeners().Append(new Deadlines);
  return RUN_ALL_TESTS();
}
