/*
 * Checks the conversions by calling them directly with library values and then reading the Java
 * objects back through JNI, so that a wrong field name, type or sign shows. Results, addresses,
 * progress, buffers, sector ranges and product data go to Java; addresses also come back. The
 * string tests cover copies into fixed char arrays and documents written into String fields. Many
 * values sit on sign or size limits, because Java's int, long and byte are signed. A pending Java
 * exception spoils the JNI calls after it, so the tests ask for one after steps that may raise it.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BridgeTest.h"
#include "RaidLib/JavaInterface/JNIConversions.h"

// The exported conversions between the library's values and the console's
// Java objects that no native calls, and the string helpers.

using namespace bridgetest;

namespace {

class JNIConversionsTest : public BridgeTest {};

const char* const JNI_PACKAGE = "com/zeq/sysmgt/raidmgr/dataproc/jni/";

TEST_F(JNIConversionsTest, ResultClassesCarryTheirFields)
{
    // The setters get values that differ from each other, so two fields swapped in a conversion
    // cannot pass unnoticed.
    Ret ret(Ret::OBJECT_NOT_FOUND);
    ret.setAPIReturn(5);
    ret.setIOCTLReturn(6);
    ret.setRetryNumber(7);
    ret.setUnsignedReturn(0xFFFFFFF0u);
    ret.setSignedReturn(-9);
    ret.setIOCStatus(11);
    ret.setIOCLogInfo(0x80000001u);
    ret.setSCSIState(13);
    ret.setSCSIStatus(14);
    ret.setSenseDataError(15);
    ret.setSenseKey(16);
    ret.setSenseCode(17);
    ret.setSenseCodeQualifier(18);

    // The values are jlong so that one table can hold what Java int and Java long fields are
    // expected to contain.
    typedef std::map<std::string, jlong> Fields;
    // The unsigned value 0xFFFFFFF0 lands in a signed 32-bit Java int and reads as 4294967280 -
    // 4294967296 = -16. The -12 is the code behind OBJECT_NOT_FOUND.
    const Fields common{{"iReturnCode", -12}, {"iAPIReturnCode", 5},         {"iIOCTLReturnCode", 6},
                        {"iRetryNumber", 7},  {"iunSignedReturnValue", -16}, {"iSignedReturnValue", -9}};
    Fields sarvo = common;
    // The log info goes into a Java long, so 0x80000001 arrives as the positive 2147483649; in an
    // int it would turn negative. The sense code qualifier is expected in the PelmRet table, not
    // in this one.
    sarvo.insert({{"iIOCStatus", 11}, {"lIOCLogInfo", INT64_C(0x80000001)}, {"iSCSIState", 13}, {"iSCSIStatus", 14},
                  {"iSenseDataErrorCode", 15}, {"iSenseKey", 16}, {"iSenseCode", 17}});
    Fields pelm = common;
    pelm.insert({{"iSenseDataErrorCode", 15}, {"iSenseKey", 16}, {"iSenseCode", 17}, {"iSenseCodeQualifier", 18}});

    // Covers the conversion that fills an object the caller already has, beside the one that
    // creates it. The lambda captures nothing, which is what lets it convert to the plain function
    // pointer in the table.
    const auto viaGlunt = [](JNIEnv* env, Ret* r) {
        jobject o = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/GluntRet");
        CRettoJGluntRet(env, r, o);
        return o;
    };
    const struct {
        std::string className;
        jobject (*make)(JNIEnv*, Ret*);
        Fields fields;
    } cases[] = {
        {"StorRet", StorRet, common},
        {"SarvoRet", SarvoRet, sarvo},
        {"PelmRet", PelmRet, pelm},
        {"TobreckRet", TobreckRet, {{"iReturnCode", -12}, {"iAPIReturnCode", 5}}},
        {"YUBRet", YUBRet, common},
        {"FentaRet", FentaRet, common},
        {"GluntRet", GluntRet, common},
        {"GluntRet", viaGlunt, common},
    };
    for (const auto& c : cases) {
        jobject o = c.make(e, &ret);
        ASSERT_NE(nullptr, o) << c.className;
        jclass cls = e->GetObjectClass(o);
        // The class is compared by identity with the one looked up by name, so an object of
        // another class that happens to have the same fields fails.
        jclass expectedClass = e->FindClass((JNI_PACKAGE + c.className).c_str());
        EXPECT_TRUE(e->IsSameObject(cls, expectedClass)) << c.className;
        // Every field the class declares holds what the table says.
        jfieldID id;
        for (const auto& f : c.fields) {
            // The first letter of the field name picks the JNI type: lIOCLogInfo is read as a long
            // ("J"), iSenseKey as an int ("I"). A new table entry has to follow that naming or its
            // lookup fails.
            const bool isLong = f.first[0] == 'l';
            id = e->GetFieldID(cls, f.first.c_str(), isLong ? "J" : "I");
            // A missing field raises a Java exception and yields no usable id, so the test stops
            // here instead of reading through it.
            ASSERT_FALSE(takeException(e)) << c.className << "." << f.first;
            EXPECT_EQ(f.second, isLong ? e->GetLongField(o, id) : e->GetIntField(o, id)) << c.className << "." << f.first;
        }
        // Local references otherwise live until control returns to Java, so each pass gives its
        // own back.
        e->DeleteLocalRef(expectedClass);
        e->DeleteLocalRef(cls);
        e->DeleteLocalRef(o);
    }
}

TEST_F(JNIConversionsTest, AddressesAndCollections)
{
    Addr fromJava;
    JAddrtoCAddr(e, tAddr(1, 2, 7, 4, 5), &fromJava);
    EXPECT_EQ("{1,2,7,4,5}", text(fromJava)) << "chunk, item and phy ids stay undefined";

    // An object without the fields changes nothing and leaves no exception.
    Addr untouched(3);
    // A DeviceID stands in as an object of the wrong class: the field lookups fail inside the
    // conversion, which has to clear the exception and leave the C++ address alone.
    JAddrtoCAddr(e, newObject("com/zeq/sysmgt/raidmgr/dataproc/util/DeviceID"), &untouched);
    EXPECT_FALSE(takeException(e));
    EXPECT_EQ("{3,-,-,-,-}", text(untouched));

    jobject ul = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TULAddr");
    CAddrtoJAddr(e, &fromJava, ul);
    std::vector<jint> ids;
    // The names are listed in the order in which tAddr took its arguments, so the same five
    // numbers must come out.
    for (const char* f : {"ulAdapter", "ulArray", "ulLogicalDrive", "ulPhysChan", "ulPhysId"})
        ids.push_back(intField(ul, f));
    EXPECT_EQ((std::vector<jint>{1, 2, 7, 4, 5}), ids);

    // A collection goes to Java and back.
    AddrCollection addrs;
    addrs.addAddr(fromJava);
    // Mixes the real id 0 with undefined ids. Both have to survive the round trip as different
    // things: 0 comes back as 0 and an undefined id as the dash in the text.
    addrs.addAddr(Addr(0, STORID_UNDEFINED, 3, STORID_UNDEFINED, STORID_UNDEFINED, BLOCK_UNDEFINED,
                       STORID_UNDEFINED, STORID_UNDEFINED));
    jobject javaAddrs = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TAddrCollection");
    CAddrCollectiontoJAddrCollection(e, &addrs, javaAddrs);
    AddrCollection back;
    JAddrCollectiontoCAddrCollection(e, javaAddrs, &back);
    EXPECT_EQ("[{1,2,7,4,5},{0,-,3,-,-}]", text(back));
    EXPECT_FALSE(takeException(e));
}

TEST_F(JNIConversionsTest, ProgressBufferSectorsAndProductData)
{
    Progress task(TASK_VERIFY, 4, TASK_STATE_COMPLETE, 100);
    jobject progress = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TProgress");
    CProgresstoJProgress(e, &task, progress);
    EXPECT_EQ((std::vector<jint>{TASK_VERIFY, 4, TASK_STATE_COMPLETE, 100}),
              (std::vector<jint>{intField(progress, "type"), intField(progress, "logicalDrive"),
                                 intField(progress, "status"), intField(progress, "percent")}));

    // The bytes surround the sign limit: 0x80 and 0xFF are negative as jbyte, so the comparison
    // below goes by memory content and not by number.
    const unsigned char bytes[] = {0x00, 0x7F, 0x80, 0xFF};
    Buffer buffer(sizeof bytes, bytes);
    jobject javaBuffer = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TBuffer");
    CBuffertoJBuffer(e, &buffer, javaBuffer);
    EXPECT_EQ(4, intField(javaBuffer, "ulbufSize"));
    jclass bufferClass = e->GetObjectClass(javaBuffer);
    auto array = static_cast<jbyteArray>(
        e->CallObjectMethod(javaBuffer, e->GetMethodID(bufferClass, "getBytes", "()[B")));
    ASSERT_FALSE(takeException(e));
    // The length has to be certain before the copy, since the region below asks for exactly four
    // elements.
    ASSERT_EQ(4, e->GetArrayLength(array));
    jbyte got[4];
    e->GetByteArrayRegion(array, 0, 4, got);
    EXPECT_EQ(0, std::memcmp(got, bytes, 4));

    SectorCollection sectors;
    // The two ranges put values above 0x7FFFFFFF into the low start and into the count. They must
    // come back as positive longs, which shows that the 32-bit values are widened without sign.
    sectors.addSectorRange(SectorRange(1, 0xFFFFFFFFu, 2, 100));
    sectors.addSectorRange(SectorRange(3, 0, 0, 0x80000000u));
    jobject javaSectors = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TSectorCollection");
    CSectorCollectiontoJSectorCollection(e, &sectors, javaSectors);
    jclass sectorsClass = e->GetObjectClass(javaSectors);
    jmethodID get = e->GetMethodID(sectorsClass, "getSectorRange", "(I)Lcom/zeq/sysmgt/raidmgr/dataproc/jni/TSectorRange;");
    jmethodID count = e->GetMethodID(sectorsClass, "getSectorRangeCount", "()I");
    EXPECT_EQ(2, e->CallIntMethod(javaSectors, count));
    ASSERT_FALSE(takeException(e));
    jobject second = e->CallObjectMethod(javaSectors, get, 1);
    ASSERT_FALSE(takeException(e));
    EXPECT_EQ(3, intField(second, "ulLogicalDrive"));
    EXPECT_EQ(INT64_C(0x80000000), longField(second, "ulCount"));
    jobject first = e->CallObjectMethod(javaSectors, get, 0);
    ASSERT_FALSE(takeException(e));
    EXPECT_EQ(INT64_C(0xFFFFFFFF), longField(first, "ulStartLow"));
    EXPECT_EQ(2, longField(first, "ulStartHigh"));

    // The hex escape ends at the 'v', which is no hex digit, so the vendor text is the single byte
    // 0xFF followed by "vendor".
    VPDData vpd(0x1F, 0x7, 0x83, 0x12, 0x44, "\xFFvendor");
    vpd.setPageLength(0x48);
    jobject javaVpd = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TVPDData");
    CVPDDatatoJVPDData(e, &vpd, javaVpd);
    jclass vpdClass = e->GetObjectClass(javaVpd);
    EXPECT_EQ(0x1F, e->GetByteField(javaVpd, e->GetFieldID(vpdClass, "bDeviceType", "B")));
    // 0x83 does not fit a signed Java byte and is stored as 131 - 256 = -125; the cast gives the
    // expected value the same form.
    EXPECT_EQ(static_cast<jbyte>(0x83), e->GetByteField(javaVpd, e->GetFieldID(vpdClass, "bPageCode", "B")));
    EXPECT_EQ(0x48, e->GetByteField(javaVpd, e->GetFieldID(vpdClass, "bPageLength", "B")));
    auto chars = static_cast<jcharArray>(e->GetObjectField(javaVpd, e->GetFieldID(vpdClass, "caVendorSpecific", "[C")));
    ASSERT_FALSE(takeException(e));
    // The char array has 68 elements whatever the length of the text. Only seven are used here,
    // and the last one is checked below to be zero.
    ASSERT_EQ(68, e->GetArrayLength(chars));
    jchar vendor[68];
    e->GetCharArrayRegion(chars, 0, 68, vendor);
    EXPECT_EQ(0xFF, vendor[0]) << "one byte per char, zero-extended";
    EXPECT_EQ('v', vendor[1]);
    EXPECT_EQ(0, vendor[67]);
}

TEST_F(JNIConversionsTest, StringsAndValues)
{
    const std::string forty(40, 'x');
    const struct {
        const char* text;
        int limit;
        std::string expected;
    } copies[] = {
        {"0123456789012345678901234567890123456789", 32, "0123456789012345678901234567890"},
        {"abc", 32, "abc"},
        {"abc", 1, ""},
        {nullptr, 8, ""},
    };
    for (const auto& c : copies) {
        // The largest limit is 32, so the '#' checked at index 32 still lies inside the 40 bytes.
        // The fill makes both missing padding and a write past the limit visible.
        char buffer[40];
        std::memset(buffer, '#', sizeof buffer);
        JStringToCString(e, c.text ? javaString(c.text) : nullptr, buffer, c.limit);
        EXPECT_EQ(c.expected, std::string(buffer)) << c.limit;
        // The limit counts the terminator: 40 digits with limit 32 keep 31 and a NUL at index 31,
        // while "abc" with limit 1 keeps only the NUL. A null Java string gives the empty text.
        for (int i = static_cast<int>(c.expected.size()); i < c.limit; ++i)
            EXPECT_EQ('\0', buffer[i]) << "padded to the limit";
        EXPECT_EQ('#', buffer[c.limit]) << "nothing written beyond the limit";
    }

    setJavaStringBuffer(e, proc, "xmlLogBuffer", "<a/>");
    EXPECT_EQ("<a/>", stringField(proc, "xmlLogBuffer"));
    // A null text sets the field to null, which stringField shows as "<null>"; the document
    // written before must not remain.
    setJavaStringBuffer(e, proc, "xmlLogBuffer", nullptr);
    EXPECT_EQ("<null>", stringField(proc, "xmlLogBuffer"));
    // An unknown field name is ignored, and the failed lookup must leave no exception pending for
    // the caller.
    setJavaStringBuffer(e, proc, "noSuchField", "<a/>");
    EXPECT_FALSE(takeException(e));

    jobject holder = newObject("com/zeq/sysmgt/raidmgr/dataproc/jni/TInteger");
    setJavaInteger(e, holder, -5);
    EXPECT_EQ(-5, intField(holder, "value"));
}

// A document reaches its String field char for char: ASCII as it is, short
// or long (a long one goes over as bytes, through an array kept for the
// next one up to 4 MiB), modified UTF-8 decoded, any other bytes one char
// each, wherever the first byte above 0x7F stands.
TEST_F(JNIConversionsTest, DocumentsReachTheirStringFieldsCharForChar)
{
    const std::string ascii(70000, 'x');
    const std::u16string asciiChars(ascii.begin(), ascii.end());
    // Three bytes above 5 MiB, so this document exceeds the 4 MiB up to which the array is kept.
    // The shorter one that follows it in the table shows that the next document is unaffected.
    const std::string large((5 << 20) + 3, 'y');
    // Decoding is decided for the whole document: "\xC3\x89" alone gives one char, but followed by
    // 0xFF the same two bytes give one char each. A four-byte UTF-8 sequence is not modified UTF-8
    // either, so it gives four chars, while the surrogate pair in six bytes gives two.
    const struct {
        std::string bytes;
        std::u16string chars;
    } cases[] = {
        {"", u""},
        {"<a b='\x01\x7F'/>", u"<a b='\u0001\u007F'/>"},
        {ascii, asciiChars},
        {ascii + "<System/>", asciiChars + u"<System/>"},
        {"\xC9T\xC9", u"\u00C9T\u00C9"},                                       // Latin-1
        {ascii + "\xC9T\xC9", asciiChars + u"\u00C9T\u00C9"},
        {"1234567\xC3\x89", u"1234567\u00C9"},                                  // UTF-8, at every offset
        {"12345678\xC3\x89", u"12345678\u00C9"},
        {"123456789\xC3\x89", u"123456789\u00C9"},
        {ascii + "\xE2\x82\xAC" + ascii, asciiChars + u"\u20AC" + asciiChars},
        {ascii + "\xED\xA0\xBD\xED\xB8\x80", asciiChars + u"\U0001F600"},      // a pair, as Java writes it
        {"a\xC0\x80z", std::u16string(u"a") + char16_t(0) + u"z"},             // Java's NUL
        {ascii + "\xF0\x9F\x98\x80", asciiChars + u"\u00F0\u009F\u0098\u0080"}, // no modified UTF-8
        {"\xC3\x89\xFF", u"\u00C3\u0089\u00FF"},
        {"12345678\x80", u"12345678\u0080"},
        {large, std::u16string(large.begin(), large.end())},
        {ascii + "<System/>", asciiChars + u"<System/>"},
    };
    for (const auto& c : cases) {
        // The text is passed as a C string and ends at its first zero byte, which is why a NUL
        // inside a document has to come as 0xC0 0x80.
        setJavaStringBuffer(e, proc, "xmlConfigBuffer", c.bytes.c_str());
        const std::u16string chars = charsOfStringField(proc, "xmlConfigBuffer");
        // Comparing inside EXPECT_TRUE keeps megabytes of text out of a failure message, which
        // shows only the last 12 bytes. The min keeps the subtraction from wrapping below zero for
        // documents shorter than that.
        EXPECT_TRUE(chars == c.chars) << c.bytes.size() << " bytes ending in '"
                                      << c.bytes.substr(c.bytes.size() - std::min<size_t>(c.bytes.size(), 12))
                                      << "': " << chars.size() << " chars";
    }
}

} // namespace
