#include "RaidLib/JavaInterface/JavaText.h"

#include <cstdint>
#include <cstring>

namespace javatext {

bool isModifiedUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        // Documents are mostly ASCII: eight bytes at a time while no byte
        // has its high bit set.
        uint64_t word;
        if (n - i >= sizeof word) {
            std::memcpy(&word, s + i, sizeof word);
            if ((word & UINT64_C(0x8080808080808080)) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const unsigned char b = s[i];
        if (b < 0x80) {
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80)
                return false;
            if (b == 0xC1 || (b == 0xC0 && s[i + 1] != 0x80))
                return false;
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (i + 2 >= n || (s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80)
                return false;
            if (b == 0xE0 && s[i + 1] < 0xA0)
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// The length of the run of ASCII bytes at the start of the n bytes.
size_t asciiPrefix(const unsigned char* s, size_t n)
{
    size_t i = 0;
    for (uint64_t word; n - i >= sizeof word; i += sizeof word) {
        std::memcpy(&word, s + i, sizeof word);
        if ((word & UINT64_C(0x8080808080808080)) != 0)
            break;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

// A Java string of one char per byte (ISO-8859-1), made from a byte array:
// the JVM keeps such a string in its one-byte form, so the text is copied
// twice and decoded not at all, where NewStringUTF decodes it char by char
// (twice the time for a document of a megabyte). Null, with the exception
// pending, when the JVM cannot make it.
jstring latin1String(JNIEnv* env, const unsigned char* bytes, jsize n)
{
    jstring s = nullptr;
    jclass charsets = env->FindClass("java/nio/charset/StandardCharsets");
    jfieldID latin1 = charsets ? env->GetStaticFieldID(charsets, "ISO_8859_1", "Ljava/nio/charset/Charset;") : nullptr;
    jobject charset = latin1 ? env->GetStaticObjectField(charsets, latin1) : nullptr;
    jclass string = charset ? env->FindClass("java/lang/String") : nullptr;
    jmethodID make = string ? env->GetMethodID(string, "<init>", "([BLjava/nio/charset/Charset;)V") : nullptr;
    jbyteArray array = make ? env->NewByteArray(n) : nullptr;
    if (array) {
        env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(bytes));
        if (!env->ExceptionCheck())
            s = static_cast<jstring>(env->NewObject(string, make, array, charset));
    }
    const auto drop = [env](jobject local) {
        if (local)
            env->DeleteLocalRef(local);
    };
    drop(array);
    drop(string);
    drop(charset);
    drop(charsets);
    return s;
}

} // namespace

jstring newJavaString(JNIEnv* env, const char* text)
{
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT32_MAX))
        return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Modified UTF-8 is decoded by the JVM, and so is short ASCII, for which
    // that is quicker than the lookups of a byte-array string (below 1 KiB);
    // longer ASCII (a document) and bytes that are no modified UTF-8 go
    // over as one char per byte.
    const size_t ascii = asciiPrefix(bytes, n);
    jstring s;
    if (ascii == n ? n < 1024 : isModifiedUtf8(bytes + ascii, n - ascii))
        s = env->NewStringUTF(text);
    else
        s = latin1String(env, bytes, static_cast<jsize>(n));
    if (!env->ExceptionCheck())
        return s;
    if (s)
        env->DeleteLocalRef(s);
    env->ExceptionClear();
    return nullptr;
}

} // namespace javatext
