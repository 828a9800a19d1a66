// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QTest>

#include <cstdint>
#include <functional>
#include <memory>

namespace orvalen::test {

// A millisecond clock the test moves. What runs by it (a take's length)
// then comes out the same however busy the machine is: the test moves the
// clock a step and waits for the work to catch up before the next.
class SteppedClock {
public:
    std::function<std::int64_t()> function() const
    {
        return [now = m_now] { return *now; };
    }
    std::int64_t now() const { return *m_now; }

    // Moves to `ms` in steps of `step`, after each waiting (at most 10 s)
    // until `caughtUp(now)`. False if the work never caught up.
    bool advanceTo(std::int64_t ms, const std::function<bool(std::int64_t)> &caughtUp, std::int64_t step = 100)
    {
        while (*m_now < ms) {
            *m_now = std::min(ms, *m_now + step);
            const std::int64_t at = *m_now;
            if (!QTest::qWaitFor([&] { return caughtUp(at); }, 10000))
                return false;
        }
        return true;
    }

private:
    std::shared_ptr<std::int64_t> m_now = std::make_shared<std::int64_t>(0);
};

} // namespace orvalen::test
