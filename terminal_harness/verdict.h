// What a check found: it held, or it did not and here is why. The harness's
// waits and the test support's comparisons return one, and none of them
// names a test framework, so the benchmark and other plain programs use
// them as they are:
//   if (Verdict found = term.expectScreen(kMenu); !found) report(found.why());
// A test framework's result type that is made from a bool and takes a
// message by << (GoogleTest's AssertionResult) is made from a verdict
// without a word, so that in a test
//   ASSERT_TRUE(term.expectScreen(kMenu));
// fails with the description of what was found instead.
#pragma once

#include <concepts>
#include <string>
#include <utility>

namespace terminal_harness {

class [[nodiscard]] Verdict {
 public:
  static Verdict held() { return Verdict(true, {}); }
  static Verdict failed(std::string why) { return Verdict(false, std::move(why)); }

  explicit operator bool() const { return held_; }
  // Empty when the check held.
  const std::string& why() const { return why_; }

  template <typename Result>
  requires(!std::same_as<Result, bool>) && requires(Result result, const std::string& text) {
    Result(true);
    result << text;
  }
  operator Result() const {  // implicit on purpose: see the top of this file
    Result result(held_);
    result << why_;
    return result;
  }

 private:
  Verdict(bool held, std::string why) : held_(held), why_(std::move(why)) {}

  bool held_;
  std::string why_;
};

}  // namespace terminal_harness
