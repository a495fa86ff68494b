#ifndef TESTS_EXTERNAL_CIMPLE_HOLDOFFSEQUENCES_H
#define TESTS_EXTERNAL_CIMPLE_HOLDOFFSEQUENCES_H

// The calls that start and stop an indication provider, made by two threads
// within the first delivery's hold-off (the real delay) while the test broker
// plays sfcb's start: each call ends within a few seconds, whatever the
// order, and a request made meanwhile is answered at once. Each sequence runs
// in a forked copy of the test process, all of them at once.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cimple/Provider.h>

#include "Broker.h"
#include "support/TestUtil.h"

namespace cimpletest {

enum class StartStop { Enable, Disable, Activate, Deactivate, Cleanup };

inline const char* callName(StartStop call)
{
    switch (call) {
    case StartStop::Enable:
        return "enableIndications";
    case StartStop::Disable:
        return "disableIndications";
    case StartStop::Activate:
        return "activateFilter";
    case StartStop::Deactivate:
        return "deActivateFilter";
    default:
        return "cleanup";
    }
}

// Each ordered pair of the calls, a call with itself included: the first
// call starts, the second comes while the first may still be under way.
struct CallPair {
    StartStop first;
    StartStop second;
    std::string name() const { return std::string(callName(first)) + ", then " + callName(second); }
    bool has(StartStop call) const { return first == call || second == call; }
};

inline std::vector<CallPair> everyCallPair()
{
    const StartStop calls[] = {StartStop::Enable, StartStop::Disable, StartStop::Activate, StartStop::Deactivate,
                               StartStop::Cleanup};
    std::vector<CallPair> pairs;
    for (StartStop first : calls)
        for (StartStop second : calls)
            pairs.push_back({first, second});
    return pairs;
}

// What a sequence plays on: the indication class and its namespace, a
// request of another provider (its answer's status), how long a call may
// take (less than the delay where a stop does nothing but join threads), and
// how many indications the provider's threads have handed over (the first
// after an enabling is then held back until the delay has passed).
struct HoldOffTarget {
    cimbroker::Broker* broker;
    std::string ns;
    std::string cls;
    std::function<cimbroker::Status()> request;
    std::chrono::milliseconds callLimit;
    std::function<size_t()> handedOver;
};

// The indications dropped by the framework, as it logs them.
inline size_t droppedIndications(const cimbroker::Broker& broker)
{
    size_t n = 0;
    for (const std::string& line : broker.logMessages())
        n += line.find(" was dropped: ") != std::string::npos;
    return n;
}

// One sequence: with the real delay and sfcb's start played (a delivery in
// the second and a half after a start call is a violation), a filter is
// activated and indications enabled; once the provider's thread handed an
// indication over (it waits, held back), the pair's first call starts,
// the second 20 ms later, and the request 20 ms after that. Each call must
// end within the target's limit with a sound answer, the request too.
// `settle(enables)` then checks what was delivered (given how many
// enablings succeeded); at the end indications are disabled and every MI
// cleaned up. Answers what went wrong.
inline std::string playWithinHoldOff(const HoldOffTarget& t, const CallPair& pair,
                                     const std::function<std::string(int enables)>& settle)
{
    using namespace std::chrono;
    cimbroker::Broker& broker = *t.broker;
    cimple::set_delivery_delay_for_test(cimple::DELIVERY_DELAY_MS);
    broker.startLikeSfcb(milliseconds(1500), milliseconds(200));
    std::string wrong;
    const size_t handedOver = t.handedOver();
    cimbroker::Status st = broker.activateFilter(t.ns, t.cls);
    if (st.ok())
        st = broker.enableIndications(t.cls);
    if (!st.ok())
        return "enabling before the pair: " + st.msg;
    const steady_clock::time_point enabled = steady_clock::now();
    while (t.handedOver() == handedOver && steady_clock::now() < enabled + milliseconds(1500))
        std::this_thread::sleep_for(milliseconds(2));
    if (t.handedOver() == handedOver)
        return "no indication was handed over in the 1.5 s after the enabling";

    struct Outcome {
        cimbroker::Status status;
        milliseconds took{0};
    };
    auto call = [&](StartStop c) {
        switch (c) {
        case StartStop::Enable:
            return broker.enableIndications(t.cls);
        case StartStop::Disable:
            return broker.disableIndications(t.cls);
        case StartStop::Activate:
            return broker.activateFilter(t.ns, t.cls, false);
        case StartStop::Deactivate:
            return broker.deactivateFilter(t.ns, t.cls, false);
        default:
            return broker.cleanupMI(t.cls, cimbroker::MIKind::Indication, true);
        }
    };
    auto timed = [](const std::function<cimbroker::Status()>& f, Outcome& out) {
        const steady_clock::time_point start = steady_clock::now();
        out.status = f();
        out.took = duration_cast<milliseconds>(steady_clock::now() - start);
    };
    Outcome outcomes[2], request;
    std::thread first([&] { timed([&] { return call(pair.first); }, outcomes[0]); });
    std::this_thread::sleep_for(milliseconds(20));
    std::thread second([&] { timed([&] { return call(pair.second); }, outcomes[1]); });
    std::this_thread::sleep_for(milliseconds(20));
    timed(t.request, request);
    first.join();
    second.join();

    int enables = 1;
    const StartStop calls[] = {pair.first, pair.second};
    for (int i = 0; i < 2; i++) {
        const Outcome& o = outcomes[i];
        const StartStop other = calls[1 - i];
        // Sound besides OK: a cleanup that finds the MI gone (the broker's
        // own answer), a call that races the other's cleanup.
        const bool sound = o.status.ok() ||
                           (calls[i] == StartStop::Cleanup && o.status.rc == CMPI_RC_ERR_NOT_FOUND) ||
                           (other == StartStop::Cleanup && o.status.msg == "the provider is not loaded");
        if (!sound)
            wrong += std::string(callName(calls[i])) + " answered " + cimbroker::rcName(o.status.rc) + " " +
                     o.status.msg + "\n";
        if (o.took > t.callLimit)
            wrong += std::string(callName(calls[i])) + " took " + std::to_string(o.took.count()) + " ms\n";
        enables += calls[i] == StartStop::Enable && o.status.ok();
    }
    if (!request.status.ok() || request.took > t.callLimit)
        wrong += "the request answered " + std::string(cimbroker::rcName(request.status.rc)) + " " +
                 request.status.msg + " after " + std::to_string(request.took.count()) + " ms\n";
    wrong += settle(enables);
    broker.disableIndications(t.cls);
    broker.cleanupAll();
    for (const std::string& v : broker.violations())
        wrong += "violation: " + v + "\n";
    return wrong;
}

// Every pair, each in a child of its own, all at once; a failure names the
// pair.
inline std::vector<std::string> playEveryPair(const HoldOffTarget& t,
                                              const std::function<std::string(const CallPair&, int)>& settle,
                                              const std::function<void()>& prepareChild = [] {})
{
    std::vector<std::function<std::string()>> bodies;
    const std::vector<CallPair> pairs = everyCallPair();
    for (const CallPair& pair : pairs)
        bodies.push_back([&t, &settle, &prepareChild, pair] {
            prepareChild();
            return playWithinHoldOff(t, pair, [&](int enables) { return settle(pair, enables); });
        });
    std::vector<std::string> answers = testsupport::runChildrenAtOnce(bodies, std::chrono::seconds(25));
    std::vector<std::string> failures;
    for (size_t i = 0; i < pairs.size(); i++)
        if (!answers[i].empty())
            failures.push_back(pairs[i].name() + ":\n" + answers[i]);
    return failures;
}

} // namespace cimpletest

#endif
