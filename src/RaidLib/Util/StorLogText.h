#ifndef STORLOGTEXT_H
#define STORLOGTEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "RaidLib/Util/StorExport.h"

// Text from outside (a controller's strings, another user's folder names)
// made safe to show: nothing in it can move a terminal's cursor, clear its
// screen, set its title, reorder what is shown or forge a line. Each byte
// below 0x20 and 0x7f, each byte that is not part of valid UTF-8, and each
// byte of a C1 control (U+0080 to U+009F) or of a bidirectional control
// (U+202A to U+202E, U+2066 to U+2069) is written "\xHH", and a backslash
// "\\", so that the escaping reads back unambiguously; every other
// character, names in any language included, stays as it is. Writes the
// escaped text at pOut[rLength], advancing rLength; false when an escape did
// not fit in roomIN bytes (the text is then cut before it).
STOR_EXPORT bool StorEscapeText(const char* pTextIN, size_t sizeIN, char* pOut, size_t& rLength, size_t roomIN);
// The escaped size of the text (StorEscapeText), at most 4 bytes a byte.
STOR_EXPORT size_t StorEscapedSize(const char* pTextIN, size_t sizeIN);

// The text of one entry, put together before it is written by one write:
// on the stack up to 1 KiB (most lines), on the heap beyond (std::bad_alloc
// when there is none).
class STOR_EXPORT StorLogText {
public:
    StorLogText() = default;
    ~StorLogText();
    StorLogText(const StorLogText&) = delete;
    StorLogText& operator=(const StorLogText&) = delete;

    // A null text adds nothing.
    void Add(const char* pTextIN);
    void Add(const char* pDataIN, size_t sizeIN)
    {
        if (capacity - size >= sizeIN) {
            memcpy(data + size, pDataIN, sizeIN);
            size += sizeIN;
        } else {
            addBeyond(pDataIN, sizeIN);
        }
    }
    void AddRepeated(char charIN, size_t countIN);
    // As printf; a null format adds nothing.
    void AddFormat(const char* pFormatIN, ...) __attribute__((format(printf, 2, 3)));
    void AddFormatV(const char* pFormatIN, va_list argsIN) __attribute__((format(printf, 2, 0)));
    // The text escaped (StorEscapeText).
    void AddEscaped(const char* pTextIN, size_t sizeIN);
    // As AddFormatV, the strings and characters of the arguments (%s, %c)
    // escaped (StorEscapeText): a log line's own words and line ends stay,
    // what it quotes from outside cannot drive a terminal. The format is
    // the caller's own (a literal the compiler checks).
    void AddFormatEscapedV(const char* pFormatIN, va_list argsIN) __attribute__((format(printf, 2, 0)));
    void AddFormatEscaped(const char* pFormatIN, ...) __attribute__((format(printf, 2, 3)));
    // Cuts the text to its first sizeIN bytes.
    void Cut(size_t sizeIN)
    {
        if (sizeIN < size)
            size = sizeIN;
    }

    const char* Data() const { return data; }
    size_t Size() const { return size; }
    bool Empty() const { return size == 0; }
    char Last() const { return size ? data[size - 1] : '\0'; }

private:
    void reserve(size_t moreIN);
    void addBeyond(const char* pDataIN, size_t sizeIN);

    char small[1024];
    char* data = small;
    size_t size = 0;
    size_t capacity = sizeof small;
};

#endif
