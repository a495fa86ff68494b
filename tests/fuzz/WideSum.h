#ifndef TESTS_FUZZ_WIDESUM_H
#define TESTS_FUZZ_WIDESUM_H

// The sum of values a fuzz target reads only so that the reading is not
// optimised away. Each value is widened to 64 unsigned bits before it is
// added: fuzzed numbers near the limits of int would make a signed sum
// overflow, which the sanitizer reports as a finding of the target itself.

#include <cstdint>

namespace fuzzsum {

template <class... T>
uint64_t wide(T... values)
{
    return (uint64_t{0} + ... + static_cast<uint64_t>(values));
}

} // namespace fuzzsum

#endif
