#ifndef EXAMPLES_WHOLENUMBER_H
#define EXAMPLES_WHOLENUMBER_H

// The programs' whole-number arguments: shared by watch_events, cim_enum and
// the benchmark programs.

#include <string>

// Whether the text is a whole number of digits alone (no sign, blank or
// other character, which strtol would pass over or take) of at most 18
// digits, leading zeros included, within [low, high]; the number in
// *numberOUT when it is.
inline bool wholeNumber(const std::string& text, long long low, long long high, long long* numberOUT = nullptr)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long n = 0;
    for (char c : text)
        n = n * 10 + (c - '0');
    if (n < low || n > high)
        return false;
    if (numberOUT)
        *numberOUT = n;
    return true;
}

#endif
