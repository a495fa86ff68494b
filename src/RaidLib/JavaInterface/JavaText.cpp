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

// What byteString takes of the process's JVM, looked up once and kept
// (global references, never freed; under cacheMutex): String, its
// constructor from bytes and a charset, the charset ISO-8859-1, and the
// byte array the texts go through, as large as the longest text yet, at
// most CACHED_ARRAY_MOST bytes. Looking the class, method and charset up
// for every text costs a document of 16 controllers tens of microseconds,
// and a fresh array would be one more megabyte of fresh Java heap to clear
// and fill, a tenth of the call.
std::mutex cacheMutex;
jclass stringClass = nullptr;
jmethodID stringFromBytes = nullptr;
jobject latin1 = nullptr;
jbyteArray cachedArray = nullptr;
jsize cachedArraySize = 0;
const jsize CACHED_ARRAY_MOST = 4 << 20;

// A global reference of the local one, which is deleted; null when the JVM
// cannot make one.
jobject keep(JNIEnv* env, jobject local)
{
    if (!local)
        return nullptr;
    jobject global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return global;
}

// Looks String, its constructor and the charset up when they are not yet;
// false, with the exception pending, when the JVM has them not. Called
// under cacheMutex.
bool stringLookedUp(JNIEnv* env)
{
    if (latin1)
        return true;
    if (!stringClass)
        stringClass = static_cast<jclass>(keep(env, env->FindClass("java/lang/String")));
    if (stringClass && !stringFromBytes)
        stringFromBytes = env->GetMethodID(stringClass, "<init>", "([BIILjava/nio/charset/Charset;)V");
    if (!stringFromBytes)
        return false;
    jclass charsets = env->FindClass("java/nio/charset/StandardCharsets");
    jfieldID field = charsets ? env->GetStaticFieldID(charsets, "ISO_8859_1", "Ljava/nio/charset/Charset;") : nullptr;
    latin1 = field ? keep(env, env->GetStaticObjectField(charsets, field)) : nullptr;
    if (charsets)
        env->DeleteLocalRef(charsets);
    return latin1 != nullptr;
}

// The byte array to copy n bytes into: the cached one, made larger when it
// is too small, while cacheMutex is held, else (more than
// CACHED_ARRAY_MOST bytes) a new local reference; null, with the exception
// pending, when the JVM cannot make one. Called under cacheMutex.
jbyteArray byteArray(JNIEnv* env, jsize n)
{
    if (n > CACHED_ARRAY_MOST)
        return env->NewByteArray(n);
    if (n > cachedArraySize) {
        jobject global = keep(env, env->NewByteArray(n));
        if (!global)
            return nullptr;
        if (cachedArray)
            env->DeleteGlobalRef(cachedArray);
        cachedArray = static_cast<jbyteArray>(global);
        cachedArraySize = n;
    }
    return cachedArray;
}

// Copies the n bytes into the array's elements in one pass; whether all
// were ASCII. False, with the exception pending, when the JVM gives no
// elements. (A plain loop: the compiler makes it a vector copy.)
bool copyNoting(JNIEnv* env, jbyteArray array, const unsigned char* bytes, size_t n, bool& ascii)
{
    auto* to = static_cast<unsigned char*>(env->GetPrimitiveArrayCritical(array, nullptr));
    if (!to)
        return false;
    unsigned char any = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        to[i] = b;
        any |= b;
    }
    env->ReleasePrimitiveArrayCritical(array, to, 0);
    ascii = any < 0x80;
    return true;
}

// A Java string of a long text, or of bytes that are no modified UTF-8.
// The bytes are copied into a byte array, noting on the way whether all are
// ASCII, and a string of one char per byte (ISO-8859-1) is made from the
// array: the JVM keeps such a string in its one-byte form, so the text is
// only copied, never decoded, where NewStringUTF decodes it char by char
// (twice the time for a document of a megabyte). Modified UTF-8 that is not
// all ASCII still goes to NewStringUTF; notUtf8 says the caller has found
// the bytes no modified UTF-8 already. Null, with the exception pending,
// when the JVM cannot make the string.
jstring byteString(JNIEnv* env, const char* text, size_t n, bool notUtf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const jsize length = static_cast<jsize>(n);
    const std::lock_guard<std::mutex> hold(cacheMutex);
    jbyteArray array = stringLookedUp(env) ? byteArray(env, length) : nullptr;
    jstring s = nullptr;
    bool ascii = false;
    if (array && copyNoting(env, array, bytes, n, ascii)) {
        if (!ascii && !notUtf8 && isModifiedUtf8(bytes, n))
            s = env->NewStringUTF(text);
        else
            s = static_cast<jstring>(env->NewObject(stringClass, stringFromBytes, array, 0, length, latin1));
    }
    if (array && array != cachedArray)
        env->DeleteLocalRef(array);
    return s;
}

} // namespace

jstring newJavaString(JNIEnv* env, const char* text)
{
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT32_MAX))
        return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // A short text (below 1 KiB) of modified UTF-8 is decoded by the JVM:
    // for so few bytes that is quicker than the shared array's lock and the
    // constructor's call. A long text (a document) and bytes that are no
    // modified UTF-8 go over as bytes.
    const bool shortText = n < 1024;
    jstring s;
    if (shortText && isModifiedUtf8(bytes, n))
        s = env->NewStringUTF(text);
    else
        s = byteString(env, text, n, shortText);
    if (!env->ExceptionCheck())
        return s;
    if (s)
        env->DeleteLocalRef(s);
    env->ExceptionClear();
    return nullptr;
}

} // namespace javatext
