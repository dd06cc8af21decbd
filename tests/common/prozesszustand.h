#pragma once
// What a test may set for the whole process (the clock, the program folder, stand-ins for
// dialogs and outside programs, marks like "data loaded") goes back to the program's own
// before and after every test, by the test main. Each library registers a reset of what
// it owns (tests/common/zuruecksetzen/), and a test program gets the resets of exactly the
// libraries it links, so a low-level test never reaches a layer above it.
#include <functional>

namespace testsupport {

// A registration, made by a static object of a library's reset file.
struct ZuruecksetzenBeim {
    explicit ZuruecksetzenBeim(std::function<void()> zuruecksetzen);
};

// Runs every registered reset; the test main does so around each test. A test that
// simulates a restart in its middle may call it itself.
void prozessZustandZuruecksetzen();

} // namespace testsupport
