#include "RaidLib/Util/StorLogText.h"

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
