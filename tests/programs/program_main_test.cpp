// The one top-level handler of both programs' mains (core/program_main.h): the
// exit status and the line on standard error for each way a run can end. The
// tests link the headless Window, whose making fails as a window fails without
// a display.
#include "core/program_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(ProgramMain, EveryEndOfARunHasItsStatusAndMessage) {
  struct Case {
    const char* note;
    std::function<void(plot::Display&)> run;
    int status;
    std::string standardError;
  };
  const Case cases[] = {
      {"a normal run", [](plot::Display&) {}, 0, ""},
      {"a fatal stop", [](plot::Display& d) { plot::fatalStop(d, " impossible time window - stop"); }, 1,
       " impossible time window - stop\n"},
      {"memory runs out", [](plot::Display&) { throw std::bad_alloc(); }, 1, "kalvane: out of memory\n"},
      {"no window can be opened", [](plot::Display& d) { d.openWindow(); }, 1,
       "kalvane: this program opens no window\n"},
      {"another failure", [](plot::Display&) { throw std::runtime_error("cannot open a window: none"); }, 1,
       "kalvane: cannot open a window: none\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const int status = plot::runInWindow("kalvane", [&c](plot::Display& d, const std::filesystem::path& dir) {
      EXPECT_FALSE(dir.empty());
      c.run(d);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standardError) << c.note;
    EXPECT_EQ(status, c.status) << c.note;
  }
}

}  // namespace
