#include "RaidLib/JavaInterface/JavaText.h"

#include <cstdint>
#include <cstring>
#include <mutex>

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

const uint64_t HIGH_BITS = UINT64_C(0x8080808080808080);

// The length of the run of ASCII bytes at the start of the n bytes: 32
// bytes a step, then 8, then one.
size_t asciiPrefix(const unsigned char* s, size_t n)
{
    size_t i = 0;
    for (uint64_t w[4]; n - i >= sizeof w; i += sizeof w) {
        std::memcpy(w, s + i, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & HIGH_BITS) != 0)
            break;
    }
    for (uint64_t word; n - i >= sizeof word; i += sizeof word) {
        std::memcpy(&word, s + i, sizeof word);
        if ((word & HIGH_BITS) != 0)
            break;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

// The byte array through which texts go to latin1String, kept from one
// call to the next (a global reference of the process's JVM, as large as
// the longest text yet, at most CACHED_ARRAY_MOST bytes, never freed): a
// fresh array would be one more megabyte of fresh Java heap to clear and
// fill for every document of 16 controllers, and cost the call a tenth.
std::mutex cachedArrayMutex;
jbyteArray cachedArray = nullptr;
jsize cachedArraySize = 0;
const jsize CACHED_ARRAY_MOST = 4 << 20;

// The byte array to copy n bytes into, with cachedArrayMutex held when it
// is the cached one (else a local reference of its own); null, with the
// exception pending, when the JVM cannot make one.
jbyteArray byteArray(JNIEnv* env, jsize n, std::unique_lock<std::mutex>& hold)
{
    if (n > CACHED_ARRAY_MOST)
        return env->NewByteArray(n);
    hold = std::unique_lock<std::mutex>(cachedArrayMutex);
    if (n > cachedArraySize) {
        jbyteArray fresh = env->NewByteArray(n);
        jobject global = fresh ? env->NewGlobalRef(fresh) : nullptr;
        if (fresh)
            env->DeleteLocalRef(fresh);
        if (!global)
            return nullptr;
        if (cachedArray)
            env->DeleteGlobalRef(cachedArray);
        cachedArray = static_cast<jbyteArray>(global);
        cachedArraySize = n;
    }
    return cachedArray;
}

// A Java string of one char per byte (ISO-8859-1), made from a byte array:
// the JVM keeps such a string in its one-byte form, so the text is only
// copied, never decoded, where NewStringUTF decodes it char by char (twice
// the time for a document of a megabyte). Null, with the exception pending,
// when the JVM cannot make it.
jstring latin1String(JNIEnv* env, const unsigned char* bytes, jsize n)
{
    jstring s = nullptr;
    jclass charsets = env->FindClass("java/nio/charset/StandardCharsets");
    jfieldID latin1 = charsets ? env->GetStaticFieldID(charsets, "ISO_8859_1", "Ljava/nio/charset/Charset;") : nullptr;
    jobject charset = latin1 ? env->GetStaticObjectField(charsets, latin1) : nullptr;
    jclass string = charset ? env->FindClass("java/lang/String") : nullptr;
    jmethodID make = string ? env->GetMethodID(string, "<init>", "([BIILjava/nio/charset/Charset;)V") : nullptr;
    std::unique_lock<std::mutex> hold;
    jbyteArray array = make ? byteArray(env, n, hold) : nullptr;
    if (array) {
        env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(bytes));
        if (!env->ExceptionCheck())
            s = static_cast<jstring>(env->NewObject(string, make, array, 0, n, charset));
        if (!hold.owns_lock())
            env->DeleteLocalRef(array);
    }
    const auto drop = [env](jobject local) {
        if (local)
            env->DeleteLocalRef(local);
    };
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
