#ifndef TESTS_PROVIDER_INDICATIONSEAMS_H
#define TESTS_PROVIDER_INDICATIONSEAMS_H

// The alert-indication provider's seams for one test: the monitors' own
// directories with the test catalogue (MonitorDir: library folder, clock,
// sleep), the module's sleep cut to a millisecond and its first deliveries
// made at once (not held for the server's start), each restored when the
// object dies.

#include <chrono>
#include <memory>
#include <thread>

#include <cimple/Time.h>

#include "MonitorFixture.h"
#include "external/cimple/ImmediateDeliveries.h"

namespace providertest {

class IndicationSeams {
public:
    IndicationSeams() : previousSleep(cimple::Time::set_sleep(&shortSleep))
    {
        monitorDir.installCatalogue(monitortest::testCatalogue());
    }
    ~IndicationSeams() { cimple::Time::set_sleep(previousSleep); }
    IndicationSeams(const IndicationSeams&) = delete;
    IndicationSeams& operator=(const IndicationSeams&) = delete;

private:
    static void shortSleep(cimple::uint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    monitortest::MonitorDir monitorDir;
    cimple::Time::Sleep_Proc previousSleep;
    cimpletest::ImmediateDeliveries deliveries;
};

// A test fixture Fixture with the seams set up before its own set-up and
// restored after its tear-down.
template <class Fixture>
class WithIndicationSeams : public Fixture {
protected:
    void SetUp() override
    {
        seams.reset(new IndicationSeams);
        Fixture::SetUp();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        seams.reset();
    }

private:
    std::unique_ptr<IndicationSeams> seams;
};

} // namespace providertest

#endif
