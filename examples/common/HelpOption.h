#ifndef EXAMPLES_HELPOPTION_H
#define EXAMPLES_HELPOPTION_H

// The programs' --help: shared by show_config, watch_events, cim_enum and
// the benchmark programs.

#include <cstdio>
#include <cstring>

// What the arguments ask of the usage.
enum class HelpAsked {
    // Neither --help nor -h is among them.
    NO,
    // --help or -h alone: the program prints its usage.
    ALONE,
    // --help or -h among other arguments: refused, as the scripts refuse it,
    // in one line on standard error ("<program>: --help takes no other
    // arguments (<program> --help prints the usage)"); the program ends with
    // exit status 2 before it does anything else.
    REFUSED
};

// Looks for --help and -h among the arguments before any other is read, so
// that none of them is taken for a value or for a request (as in "cim_enum
// CLASS --help"): among all of them, or up to `last` when it is given, an
// argument whose followers are another's (cim_enum's --invoke, after which
// they are the method call's).
inline HelpAsked askedForHelp(const char* program, int argc, char** argv, const char* last = nullptr)
{
    for (int i = 1; i < argc; ++i) {
        if (last && std::strcmp(argv[i], last) == 0)
            break;
        if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "-h") != 0)
            continue;
        if (argc == 2)
            return HelpAsked::ALONE;
        std::fprintf(stderr, "%s: %s takes no other arguments (%s %s prints the usage)\n", program, argv[i], program,
                     argv[i]);
        return HelpAsked::REFUSED;
    }
    return HelpAsked::NO;
}

#endif
