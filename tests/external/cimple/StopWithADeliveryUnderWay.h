#ifndef TESTS_EXTERNAL_CIMPLE_STOPWITHADELIVERYUNDERWAY_H
#define TESTS_EXTERNAL_CIMPLE_STOPWITHADELIVERYUNDERWAY_H

// sfcb's stop with a delivery under way, played by the test broker: its stop
// loop begins, a provider's delivery blocks in it (the loop holds what the
// delivery needs), and a stop pass (disabling, then cleaning up) runs on a
// thread of its own; it must return while the delivery is still blocked.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Broker.h"

namespace cimpletest {

// Answers "" when the stop pass returned while the delivery was blocked, else
// what went wrong; `whileBlocked` runs then, before the loop ends. The loop
// has ended, and the pass returned, when it returns. `guard` bounds each
// wait, against a hang only: a pass that waits for the delivery is let go by
// the loop's end once it has passed.
inline std::string stopWithADeliveryUnderWay(cimbroker::Broker& broker, std::chrono::milliseconds guard,
                                             const std::function<void()>& whileBlocked = [] {})
{
    using namespace std::chrono;
    broker.beginStop();
    if (!broker.waitForDeliveriesBlockedByStop(1, guard)) {
        broker.endStop();
        return "no delivery came during the stop";
    }
    std::atomic<bool> passed{false};
    std::thread stop([&] {
        broker.stopPass();
        passed = true;
    });
    for (const auto end = steady_clock::now() + guard; !passed && steady_clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(2));
    const bool passedWhileBlocked = passed;
    if (passedWhileBlocked)
        whileBlocked();
    broker.endStop();
    stop.join();
    return passedWhileBlocked ? "" : "the stop waited for the delivery under way";
}

} // namespace cimpletest

#endif
