#include "RaidLib/Util/StorLogText.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

StorLogText::~StorLogText()
{
    if (data != small)
        delete[] data;
}

void StorLogText::reserve(size_t moreIN)
{
    if (capacity - size >= moreIN)
        return;
    size_t wanted = capacity * 2;
    if (wanted < size + moreIN)
        wanted = size + moreIN;
    char* grown = new char[wanted];
    memcpy(grown, data, size);
    if (data != small)
        delete[] data;
    data = grown;
    capacity = wanted;
}

void StorLogText::addBeyond(const char* pDataIN, size_t sizeIN)
{
    reserve(sizeIN);
    memcpy(data + size, pDataIN, sizeIN);
    size += sizeIN;
}

void StorLogText::Add(const char* pTextIN)
{
    if (pTextIN)
        Add(pTextIN, strlen(pTextIN));
}

void StorLogText::AddRepeated(char charIN, size_t countIN)
{
    if (countIN == 0)
        return;
    reserve(countIN);
    memset(data + size, charIN, countIN);
    size += countIN;
}

void StorLogText::AddFormatV(const char* pFormatIN, va_list argsIN)
{
    if (!pFormatIN)
        return;
    va_list copy;
    va_copy(copy, argsIN);
    const int n = vsnprintf(data + size, capacity - size, pFormatIN, copy);
    va_end(copy);
    if (n < 0)
        return;
    const size_t length = static_cast<size_t>(n);
    if (length >= capacity - size) {
        // The terminating NUL of vsnprintf needs a place too.
        reserve(length + 1);
        vsnprintf(data + size, capacity - size, pFormatIN, argsIN);
    }
    size += length;
}

void StorLogText::AddFormat(const char* pFormatIN, ...)
{
    va_list args;
    va_start(args, pFormatIN);
    AddFormatV(pFormatIN, args);
    va_end(args);
}

// ---------------------------------------------------------------- escaping

namespace {

// The length of the valid UTF-8 sequence of two to four bytes at `text`
// (its lead byte at least 0x80), its code point into `point`; 0 when the
// byte starts none (a lone continuation byte, an overlong form, a
// surrogate, a point past U+10FFFF, or a sequence cut short).
size_t utf8Sequence(const unsigned char* text, size_t left, uint32_t& point)
{
    const unsigned char lead = text[0];
    size_t length;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0f;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xc0) != 0x80)
            return 0;
        point = (point << 6) | (text[i] & 0x3f);
    }
    return length;
}

// The characters shown as they are not: C1 controls and the bidirectional
// embeddings, overrides and isolates.
bool controlPoint(uint32_t point)
{
    return point <= 0x9f || (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

// Walks the text: `plain(at, length)` for bytes that stay, `escaped(byte)`
// for each byte written "\xHH" (0 for a backslash, written "\\"); stops
// when one answers false.
template <class Plain, class Escaped> bool walkEscaped(const char* text, size_t size, Plain plain, Escaped escaped)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < size) {
        size_t run = at;
        while (run < size && bytes[run] >= 0x20 && bytes[run] < 0x7f && bytes[run] != '\\')
            ++run;
        if (run > at && !plain(text + at, run - at))
            return false;
        at = run;
        if (at == size)
            break;
        const unsigned char byte = bytes[at];
        if (byte == '\\') {
            if (!escaped(-1))
                return false;
            ++at;
            continue;
        }
        uint32_t point = 0;
        const size_t length = byte >= 0x80 ? utf8Sequence(bytes + at, size - at, point) : 0;
        if (length > 0 && !controlPoint(point)) {
            if (!plain(text + at, length))
                return false;
            at += length;
            continue;
        }
        for (size_t i = 0; i < (length ? length : 1); ++i)
            if (!escaped(bytes[at + i]))
                return false;
        at += length ? length : 1;
    }
    return true;
}

} // namespace

bool StorEscapeText(const char* pTextIN, size_t sizeIN, char* pOut, size_t& rLength, size_t roomIN)
{
    static const char hex[] = "0123456789abcdef";
    return walkEscaped(
        pTextIN, sizeIN,
        [&](const char* plain, size_t length) {
            if (length > roomIN - rLength)
                return false;
            memcpy(pOut + rLength, plain, length);
            rLength += length;
            return true;
        },
        [&](int byte) {
            const size_t length = byte < 0 ? 2 : 4;
            if (length > roomIN - rLength)
                return false;
            pOut[rLength++] = '\\';
            if (byte < 0) {
                pOut[rLength++] = '\\';
            } else {
                pOut[rLength++] = 'x';
                pOut[rLength++] = hex[byte >> 4];
                pOut[rLength++] = hex[byte & 0xf];
            }
            return true;
        });
}

size_t StorEscapedSize(const char* pTextIN, size_t sizeIN)
{
    size_t size = 0;
    walkEscaped(
        pTextIN, sizeIN,
        [&](const char*, size_t length) {
            size += length;
            return true;
        },
        [&](int byte) {
            size += byte < 0 ? 2 : 4;
            return true;
        });
    return size;
}

void StorLogText::AddEscaped(const char* pTextIN, size_t sizeIN)
{
    reserve(4 * sizeIN);
    StorEscapeText(pTextIN, sizeIN, data, size, capacity);
}

namespace {

// One conversion of a printf format: its text with any '*' width or
// precision put in as numbers, what it converts, and how long its argument is.
struct Conversion {
    char text[48];
    char type;
    // "", "hh", "h", "l", "ll", "j", "z", "t", "L".
    char length[3];
    bool left;
    // -1: not given (or read from an argument later).
    int width, precision;
    bool starWidth, starPrecision;
};

// The number at `at` (at most 100,000), moved past it.
int readNumber(const char*& at)
{
    int number = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        number = number < 100000 ? number * 10 + (*at - '0') : number;
    return number;
}

// Reads the conversion after the '%' at `at`; false for one it does not
// take (positional arguments, a conversion it does not know).
bool readConversion(const char*& at, Conversion& c)
{
    const char* p = at + 1;
    c.left = false;
    c.width = c.precision = -1;
    c.starWidth = c.starPrecision = false;
    c.length[0] = '\0';
    const char* flags = p;
    while (*p && strchr("-+ #0'", *p)) {
        c.left |= *p == '-';
        ++p;
    }
    const size_t flagCount = static_cast<size_t>(p - flags);
    if (*p == '*') {
        c.starWidth = true;
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        c.width = readNumber(p);
        if (*p == '$')
            return false;
    }
    if (*p == '.') {
        ++p;
        c.precision = 0;
        if (*p == '*') {
            c.starPrecision = true;
            ++p;
        } else {
            c.precision = readNumber(p);
        }
    }
    size_t lengthSize = 0;
    while (*p && strchr("hljztL", *p) && lengthSize < 2)
        c.length[lengthSize++] = *p++;
    c.length[lengthSize] = '\0';
    c.type = *p;
    // (Wide characters and strings are not taken.)
    if (!*p || !strchr("diouxXeEfFgGaAcspm", *p) || flagCount > 8 || ((*p == 's' || *p == 'c') && lengthSize > 0))
        return false;
    at = p + 1;
    snprintf(c.text, sizeof c.text, "%%%.*s", static_cast<int>(flagCount), flags);
    return true;
}

// The conversion's text with its width and precision as numbers.
void putNumbers(Conversion& c)
{
    size_t used = strlen(c.text);
    if (c.width >= 0)
        used += static_cast<size_t>(snprintf(c.text + used, sizeof c.text - used, "%s%d",
                                             c.left && !strchr(c.text, '-') ? "-" : "", c.width));
    if (c.precision >= 0)
        used += static_cast<size_t>(snprintf(c.text + used, sizeof c.text - used, ".%d", c.precision));
    snprintf(c.text + used, sizeof c.text - used, "%s%c", c.length, c.type);
}

bool isLength(const Conversion& c, const char* length) { return strcmp(c.length, length) == 0; }

} // namespace

namespace {

// True when the text holds nothing to escape: printable ASCII but the
// backslash, and no more line ends than the format's own. Eight bytes at a
// time, each word whose bytes may hold one looked at byte by byte.
bool nothingToEscape(const char* text, size_t size, size_t lineEnds)
{
    const auto plain = [&lineEnds](const char* from, size_t count) {
        for (const char* at = from; at < from + count; ++at) {
            const unsigned char byte = static_cast<unsigned char>(*at);
            if (byte == '\n' ? lineEnds-- == 0 : byte < 0x20 || byte >= 0x7f || byte == '\\')
                return false;
        }
        return true;
    };
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; size >= 8; text += 8, size -= 8) {
        uint64_t word;
        memcpy(&word, text, sizeof word);
        const uint64_t slash = word ^ (ones * '\\');
        // A byte below 0x20, above 0x7e, or a backslash.
        if ((((word - ones * 0x20) & ~word) | (word + ones) | word | ((slash - ones) & ~slash)) & highs &&
            !plain(text, 8))
            return false;
    }
    return plain(text, size);
}

} // namespace

void StorLogText::AddFormatEscapedV(const char* pFormatIN, va_list argsIN)
{
    if (!pFormatIN)
        return;
    // Most lines quote nothing to escape: formatted as they are, and looked
    // at once.
    const int error = errno;
    const size_t start = size;
    {
        va_list args;
        va_copy(args, argsIN);
        AddFormatV(pFormatIN, args);
        va_end(args);
    }
    size_t lineEnds = 0;
    for (const char* end = strchr(pFormatIN, '\n'); end; end = strchr(end + 1, '\n'))
        ++lineEnds;
    if (nothingToEscape(data + start, size - start, lineEnds))
        return;
    size = start;
    errno = error;
    // A format that quotes no string or character, or one this does not
    // read, is written as it is (the latter escaped whole).
    bool quotes = false;
    for (const char* p = strchr(pFormatIN, '%'); p; p = strchr(p, '%')) {
        Conversion c;
        if (p[1] == '%') {
            p += 2;
        } else if (!readConversion(p, c)) {
            StorLogText whole;
            whole.AddFormatV(pFormatIN, argsIN);
            AddEscaped(whole.Data(), whole.Size());
            return;
        } else {
            quotes |= c.type == 's' || c.type == 'c';
        }
    }
    if (!quotes) {
        AddFormatV(pFormatIN, argsIN);
        return;
    }
    va_list args;
    va_copy(args, argsIN);
    for (const char* p = pFormatIN; *p;) {
        const char* percent = strchr(p, '%');
        if (!percent) {
            Add(p);
            break;
        }
        Add(p, static_cast<size_t>(percent - p));
        if (percent[1] == '%') {
            Add("%", 1);
            p = percent + 2;
            continue;
        }
        Conversion c;
        p = percent;
        readConversion(p, c);
        if (c.starWidth) {
            c.width = va_arg(args, int);
            if (c.width < 0) {
                c.left = true;
                c.width = c.width == INT_MIN ? INT_MAX : -c.width;
            }
        }
        if (c.starPrecision) {
            c.precision = va_arg(args, int);
            if (c.precision < 0)
                c.precision = -1;
        }
        if (c.type == 's' || c.type == 'c') {
            char one = '\0';
            const char* quoted = &one;
            size_t quotedSize = 1;
            if (c.type == 'c') {
                one = static_cast<char>(va_arg(args, int));
            } else {
                quoted = va_arg(args, const char*);
                if (!quoted)
                    quoted = "(null)";
                quotedSize = c.precision >= 0 ? strnlen(quoted, static_cast<size_t>(c.precision)) : strlen(quoted);
            }
            const size_t shown = c.width > 0 ? StorEscapedSize(quoted, quotedSize) : 0;
            const size_t pad =
                c.width > 0 && static_cast<size_t>(c.width) > shown ? static_cast<size_t>(c.width) - shown : 0;
            if (!c.left)
                AddRepeated(' ', pad);
            AddEscaped(quoted, quotedSize);
            if (c.left)
                AddRepeated(' ', pad);
            continue;
        }
        putNumbers(c);
        switch (c.type) {
        case 'd':
        case 'i':
            if (isLength(c, "l"))
                AddFormat(c.text, va_arg(args, long));
            else if (isLength(c, "ll"))
                AddFormat(c.text, va_arg(args, long long));
            else if (isLength(c, "j"))
                AddFormat(c.text, va_arg(args, intmax_t));
            else if (isLength(c, "z") || isLength(c, "t"))
                AddFormat(c.text, va_arg(args, ptrdiff_t));
            else
                AddFormat(c.text, va_arg(args, int));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (isLength(c, "l"))
                AddFormat(c.text, va_arg(args, unsigned long));
            else if (isLength(c, "ll"))
                AddFormat(c.text, va_arg(args, unsigned long long));
            else if (isLength(c, "j"))
                AddFormat(c.text, va_arg(args, uintmax_t));
            else if (isLength(c, "z") || isLength(c, "t"))
                AddFormat(c.text, va_arg(args, size_t));
            else
                AddFormat(c.text, va_arg(args, unsigned));
            break;
        case 'p':
            AddFormat(c.text, va_arg(args, void*));
            break;
        case 'm':
            Add(strerror(error));
            break;
        default:
            if (isLength(c, "L"))
                AddFormat(c.text, va_arg(args, long double));
            else
                AddFormat(c.text, va_arg(args, double));
            break;
        }
    }
    va_end(args);
}

void StorLogText::AddFormatEscaped(const char* pFormatIN, ...)
{
    va_list args;
    va_start(args, pFormatIN);
    AddFormatEscapedV(pFormatIN, args);
    va_end(args);
}
