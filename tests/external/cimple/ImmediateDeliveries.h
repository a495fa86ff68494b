#ifndef TESTS_EXTERNAL_CIMPLE_IMMEDIATEDELIVERIES_H
#define TESTS_EXTERNAL_CIMPLE_IMMEDIATEDELIVERIES_H

// The framework's first deliveries after an enabling made at once (not held
// for the server's start) while the object lives; the delay it found is put
// back when it dies.

#include <cimple/Provider.h>

namespace cimpletest {

class ImmediateDeliveries {
public:
    ImmediateDeliveries() : previous(cimple::set_delivery_delay_for_test(0)) {}
    ~ImmediateDeliveries() { cimple::set_delivery_delay_for_test(previous); }
    ImmediateDeliveries(const ImmediateDeliveries&) = delete;
    ImmediateDeliveries& operator=(const ImmediateDeliveries&) = delete;

private:
    unsigned previous;
};

} // namespace cimpletest

#endif
