#ifndef TESTS_EXTERNAL_CIMPLE_HOLDOFFSEQUENCES_H
#define TESTS_EXTERNAL_CIMPLE_HOLDOFFSEQUENCES_H

// The calls that start and stop an indication provider, made by two threads
// within the first delivery's hold-off while the test broker plays sfcb's
// start: each call returns while the indications are still held back,
// whatever the order, and a request made meanwhile is answered; every
// indication is delivered afterwards, or dropped (and logged) where no
// subscription was left to receive it. Each sequence runs in a forked copy
// of the test process, many of them at once.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <cimple/Provider.h>

#include "Broker.h"
#include "IndicationCounts.h"
#include "support/Sanitizers.h"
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

// Each ordered pair of the calls, a call with itself included, all 25 in
// every lane: the first call starts, the second comes while the first may
// still be under way; what a call answers, what is delivered and which code
// runs depend on the order.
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

// The sequences that run at once: every one in the x64 lane; five at a time
// under ThreadSanitizer (the 32-bit lane builds no CIM framework), whose copies of the process each take many times
// the memory and processor time of the others (its shadow memory, its
// background thread), so that 25 at once would crowd a small machine.
inline size_t sequencesAtOnce()
{
#if defined(TARNELL_UNDER_TSAN)
    return 5;
#else
    return everyCallPair().size();
#endif
}

// What a sequence plays on: the indication class and its namespace, a
// request of another provider (its answer's status), how many indications
// the provider's threads have handed over, and how many the module's log
// says were dropped, both since the test began (the broker's deliveries are
// that test's).
struct HoldOffTarget {
    cimbroker::Broker* broker;
    std::string ns;
    std::string cls;
    std::function<cimbroker::Status()> request;
    std::function<size_t()> handedOver;
    std::function<size_t()> dropped;
};

// One sequence: with sfcb's start played (a delivery in the 300 ms after a
// start call is a violation) and the first delivery held back for an hour, a
// filter is activated and indications enabled; once the provider's thread
// handed an indication over (held back), the pair's first call starts, the
// second once the first is under way, and the request once both are. Each
// must return with a sound answer while the indications are still held
// back: a call that waited for the hold-off would not return within the
// hour, and the child running the sequence would be ended as hung. The delay
// is then the real one again; `settle(enables)` checks what was delivered
// (given how many enablings succeeded); at the end indications are disabled
// and every MI cleaned up. Answers what went wrong.
inline std::string playWithinHoldOff(const HoldOffTarget& t, const CallPair& pair,
                                     const std::function<std::string(int enables)>& settle)
{
    using namespace std::chrono;
    cimbroker::Broker& broker = *t.broker;
    cimple::set_delivery_delay_for_test(3600 * 1000);
    broker.startLikeSfcb(milliseconds(300), milliseconds(200));
    std::string wrong;
    const size_t handedOver = t.handedOver();
    cimbroker::Status st = broker.activateFilter(t.ns, t.cls);
    if (st.ok())
        st = broker.enableIndications(t.cls);
    if (!st.ok())
        return "enabling before the pair: " + st.msg;
    // A guard against a hang only: the provider hands its first indication
    // over within moments.
    const steady_clock::time_point enabled = steady_clock::now();
    while (t.handedOver() == handedOver && steady_clock::now() < enabled + seconds(60))
        std::this_thread::sleep_for(milliseconds(2));
    if (t.handedOver() == handedOver)
        return "no indication was handed over in the minute after the enabling";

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
    cimbroker::Status outcomes[2];
    std::thread first([&] { outcomes[0] = call(pair.first); });
    // Only an order: the second call comes while the first may be under way.
    std::this_thread::sleep_for(milliseconds(20));
    std::thread second([&] { outcomes[1] = call(pair.second); });
    std::this_thread::sleep_for(milliseconds(20));
    const cimbroker::Status request = t.request();
    first.join();
    second.join();
    // Nothing was let through the hold-off while the calls ran.
    if (!broker.deliveries().empty())
        wrong += std::to_string(broker.deliveries().size()) + " delivered within the hold-off\n";
    cimple::set_delivery_delay_for_test(cimple::DELIVERY_DELAY_MS);

    int enables = 1;
    const StartStop calls[] = {pair.first, pair.second};
    for (int i = 0; i < 2; i++) {
        const cimbroker::Status& o = outcomes[i];
        const StartStop other = calls[1 - i];
        // Sound besides OK: a cleanup that finds the MI gone (the broker's
        // own answer), a call that races the other's cleanup.
        const bool sound = o.ok() || (calls[i] == StartStop::Cleanup && o.rc == CMPI_RC_ERR_NOT_FOUND) ||
                           (other == StartStop::Cleanup && o.msg == "the provider is not loaded");
        if (!sound)
            wrong += std::string(callName(calls[i])) + " answered " + cimbroker::rcName(o.rc) + " " + o.msg + "\n";
        enables += calls[i] == StartStop::Enable && o.ok();
    }
    if (!request.ok())
        wrong += "the request answered " + std::string(cimbroker::rcName(request.rc)) + " " + request.msg + "\n";
    wrong += settle(enables);
    broker.disableIndications(t.cls);
    broker.cleanupAll();
    for (const std::string& v : broker.violations())
        wrong += "violation: " + v + "\n";
    return wrong;
}

// Waits until every indication handed over was delivered or dropped; then
// answers what is wrong with their count: only a disabling or a cleanup
// leaves indications without a subscription to receive them, so a pair
// without either may drop none. The wait is guarded against a hang only: it
// ends when none of the counts moved for a minute (every sequence runs at
// once, and a loaded machine delivers slowly, but it delivers).
inline std::string everyIndicationAccounted(const HoldOffTarget& t, const CallPair& pair)
{
    using namespace std::chrono;
    // The provider may go on handing over (a monitor's reminders): counted
    // until a count of what was handed over holds before and after the
    // count of what came of it.
    size_t handed = 0, delivered = 0, dropped = 0;
    size_t seen = 0;
    for (auto moved = steady_clock::now(); steady_clock::now() < moved + seconds(60);) {
        handed = t.handedOver();
        delivered = t.broker->deliveries().size();
        dropped = t.dropped();
        if (delivered + dropped == handed && t.handedOver() == handed)
            break;
        if (handed + delivered + dropped != seen) {
            seen = handed + delivered + dropped;
            moved = steady_clock::now();
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    std::string wrong;
    if (delivered + dropped != handed) {
        wrong += std::to_string(delivered) + " delivered and " + std::to_string(dropped) + " dropped of " +
                 std::to_string(handed) + " handed over; delivered by class:\n";
        std::map<std::string, size_t> classes;
        for (const cimbroker::Broker::Delivery& d : t.broker->deliveries())
            classes[d.indication.path.cls]++;
        for (const auto& c : classes)
            wrong += "    " + c.first + " " + std::to_string(c.second) + "\n";
    }
    const bool stops = pair.has(StartStop::Disable) || pair.has(StartStop::Cleanup);
    if (!stops && dropped != 0)
        wrong += std::to_string(dropped) + " dropped, though no call left the alerts without a subscription\n";
    return wrong;
}

// Every pair, each in a child of its own, as many at once as
// sequencesAtOnce says; a failure names the pair. A child is a copy of this
// process with this thread alone: the delivering threads of earlier tests,
// which end on their own, have ended first, so that none holds a lock in
// the copies for good.
inline std::vector<std::string> playEveryPair(const HoldOffTarget& t,
                                              const std::function<std::string(const CallPair&, int)>& settle,
                                              const std::function<void()>& prepareChild = [] {})
{
    if (!IndicationCounts::aloneToFork())
        return {"a thread of an earlier test did not end"};
    std::vector<std::function<std::string()>> bodies;
    const std::vector<CallPair> pairs = everyCallPair();
    for (const CallPair& pair : pairs)
        bodies.push_back([&t, &settle, &prepareChild, pair] {
            prepareChild();
            return playWithinHoldOff(t, pair, [&](int enables) { return settle(pair, enables); });
        });
    // A guard against a hang only: a child that waited for the hold-off
    // would never end. Each child's waits end by themselves when nothing
    // moves for a minute; this one, for each round, is for a child stuck
    // elsewhere.
    std::vector<std::string> answers;
    for (size_t at = 0; at < bodies.size(); at += sequencesAtOnce()) {
        const std::vector<std::function<std::string()>> round(
            bodies.begin() + static_cast<std::ptrdiff_t>(at),
            bodies.begin() + static_cast<std::ptrdiff_t>(std::min(at + sequencesAtOnce(), bodies.size())));
        const std::vector<std::string> ended = testsupport::runChildrenAtOnce(round, std::chrono::minutes(10));
        answers.insert(answers.end(), ended.begin(), ended.end());
    }
    std::vector<std::string> failures;
    for (size_t i = 0; i < pairs.size(); i++)
        if (!answers[i].empty())
            failures.push_back(pairs[i].name() + ":\n" + answers[i]);
    return failures;
}

} // namespace cimpletest

#endif
