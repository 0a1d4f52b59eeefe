// The main of every test program: GoogleTest's, plus the rule that a skip is a failure unless it is
// a documented choice (skip_policy.hpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "tests/support/skip_policy.hpp"

namespace {

class SkipPolicy : public ::testing::EmptyTestEventListener {
  public:
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.skipped() &&
            !std::string_view(result.message()).starts_with(opterm_test::kSkippedByChoice)) {
            ++undocumented_;
        }
    }
    int undocumented() const { return undocumented_; }

  private:
    int undocumented_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    auto* policy = new SkipPolicy;  // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(policy);
    const int status = RUN_ALL_TESTS();
    if (policy->undocumented() != 0) {
        std::fprintf(stderr,
                     "%d test(s) skipped without OPTERM_SKIP_BY_CHOICE: a skip is a failure\n",
                     policy->undocumented());
        return 1;
    }
    return status;
}
