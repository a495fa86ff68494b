// A log entry's text: what it quotes from outside is escaped, its own words
// and line ends are not, and the rest of a format converts as printf does.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "RaidLib/Util/StorLogText.h"

namespace {

std::string escapedFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string escapedFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StorLogText text;
    text.AddFormatEscapedV(format, args);
    va_end(args);
    return std::string(text.Data(), text.Size());
}

} // namespace

// The strings and characters an entry quotes are escaped, wherever they
// stand in the format and whatever its other conversions; the format's own
// text, line ends included, stays; widths and precisions count what is
// shown.
TEST(StorLogText, EscapesWhatAFormatQuotesAndConvertsTheRestAsPrintf)
{
    const char* const vendor = "ACME\x1b[2J\xc2\x9b" "H";
    const char* none = nullptr;
    const struct {
        const char* what;
        std::string made, expected;
    } cases[] = {
        {"a string among numbers", escapedFormat("%d: %s (%u%%, %5.1f, 0x%08lx)\n", -3, vendor, 7u, 2.25, 0xbeefUL),
         "-3: ACME\\x1b[2J\\xc2\\x9bH (7%,   2.2, 0x0000beef)\n"},
        {"lengths of every kind", escapedFormat("%hhd %hd %ld %lld %zu %jd %td %s", static_cast<signed char>(1), static_cast<short>(2), 3L, 4LL, size_t{5}, intmax_t{6},
                                               ptrdiff_t{7}, "\t"),
         "1 2 3 4 5 6 7 \\x09"},
        {"a precision cuts what is read", escapedFormat("[%.4s][%.*s]", "ab\ncdef", 2, "\x7fxyz"), "[ab\\x0ac][\\x7fx]"},
        {"a width pads what is shown", escapedFormat("[%6s][%-6s][%*s]", "\n", "ok", -3, "a"),
         "[  \\x0a][ok    ][a  ]"},
        {"a character", escapedFormat("%c%c", 'x', '\r'), "x\\x0d"},
        {"a null string", escapedFormat("%s", none), "(null)"},
        {"the error of the call", (errno = ENOSPC, escapedFormat("%s: %m", "w")), std::string("w: ") + strerror(ENOSPC)},
        {"a backslash, and text in another language",
         escapedFormat("%s", "C:\\x \xe6\x97\xa5\xe6\x9c\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),
         "C:\\\\x \xe6\x97\xa5\xe6\x9c\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
        {"no quotes: printf itself", escapedFormat("%d%%\n", 5), "5%\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected) << c.what;
}

// StorEscapeText into a buffer too small stops before the escape that does
// not fit, never past the room.
TEST(StorLogText, AnEscapeThatDoesNotFitIsCutBeforeIt)
{
    char out[8];
    memset(out, '#', sizeof out);
    size_t length = 0;
    EXPECT_FALSE(StorEscapeText("abcd\x1b", 5, out, length, 6));
    EXPECT_EQ(std::string(out, length), "abcd");
    EXPECT_EQ(out[6], '#');
    EXPECT_EQ(StorEscapedSize("abcd\x1b\\", 6), 10u);
}
