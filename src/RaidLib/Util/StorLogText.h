#ifndef STORLOGTEXT_H
#define STORLOGTEXT_H

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "RaidLib/Util/StorExport.h"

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
