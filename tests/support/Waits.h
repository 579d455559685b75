#pragma once

// Waiting for what a test checks instead of sleeping for a fixed time: the screen, a window's
// place, a file are polled until they show what is expected, or a generous limit passes on a
// slow, busy machine. Events are processed meanwhile, so this works as well for a window of the
// test's own process as for another program's.

#include <QElapsedTimer>
#include <QTest>

#include <type_traits>

namespace waits {

// Long enough for a loaded two-core machine with the sanitizers on; a hang guard, not a timing.
constexpr int kLimitMs = 20000;
constexpr int kStepMs = 50;

// True once `condition()` holds; false when it still does not after `limitMs`.
template <typename Condition>
bool until(Condition condition, int limitMs = kLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition())
            return true;
        if (clock.elapsed() >= limitMs)
            return false;
        QTest::qWait(kStepMs);
    }
}

// The value `read()` gives, read again until it equals `expected` or `limitMs` passes: the last
// value read, so that a comparison with `expected` shows what really was there when it fails.
template <typename Read, typename T>
auto settledValue(Read read, const T &expected, int limitMs = kLimitMs)
{
    std::decay_t<decltype(read())> value{};
    until([&] { return (value = read()) == expected; }, limitMs);
    return value;
}

} // namespace waits
