// Speed of the XML dialect's parser and writer against pugixml on the same
// configuration-like document of about 1 MB (four levels deep, thousands of
// elements with 10 to 20 attributes each).
//
//   parse: our pull parser pulling every event and attribute, against
//          pugixml's in-place parse (parse_default) of a mutable copy of the
//          same bytes;
//   write: our writer writing the tree (writeTree, each node's writeTo),
//          against pugixml building the same content and saving it to memory.
//
// After the runs, the two figures of each pair and their ratio are printed
// (in the console's format). Options and exit statuses: BenchMain.h.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "RaidLib/Util/SimpleXmlParser.h"
#include "RaidModel/Interface/RaidObject.h"
#include "RaidModel/Serialization/XMLWriter.h"

namespace {

// One attribute of the generated document: a number or a text.
struct Attribute {
    // The kind decides which value field counts: TEXT reads text and leaves number at 0, the other
    // kinds read number and leave text empty. A kind added here needs a case in both
    // BenchNode::writeTo and buildPugi, or the two writers no longer produce the same content.
    enum Kind { UNSIGNED, SIGNED, U64, TEXT, BOOL } kind;
    // Held as a bare pointer, so the name must outlive the node; buildTree passes string literals.
    const char* name;
    // Holds the numeric kinds and BOOL widened to 64 bits; the writers cast it back to the width
    // of its kind, so a value must fit that width.
    uint64_t number;
    std::string text;
};

// A model node that writes exactly its generated attributes.
class BenchNode : public RaidObject {
public:
    // Keeps the pointer without copying the name, so the argument has to outlive the node, as a
    // literal does.
    explicit BenchNode(const char* element) : element_(element) {}
    const char* serializedName() const override { return element_; }
    // Hands over this node's own attributes in the order they were added and does not touch its
    // children; the walk over the tree is writeTree's part.
    void writeTo(Writer* w) const override
    {
        for (const Attribute& a : attributes) {
            switch (a.kind) {
            case Attribute::UNSIGNED:
                w->writeULong(a.name, static_cast<unsigned long>(a.number));
                break;
            case Attribute::SIGNED:
                w->writeInt(a.name, static_cast<int>(a.number));
                break;
            case Attribute::U64:
                w->writeU64(a.name, a.number);
                break;
            case Attribute::BOOL:
                w->writeBool(a.name, a.number != 0);
                break;
            case Attribute::TEXT:
                w->writeString(a.name, a.text.c_str());
                break;
            }
        }
    }

    std::vector<Attribute> attributes;

private:
    const char* element_;
};

// A linear congruential generator whose state wraps modulo 2^32, which is well defined for
// uint32_t. The low bits of such a generator repeat after short periods, so the shift drops eight
// of them and results lie in 0 to 16777215.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Puts the same four attributes at the front of the controllers, channels, hard drives and logical
// drives; the System element has no controller and sets its own.
void addCommon(BenchNode* n, const char* typeName, uint32_t controller)
{
    n->attributes.push_back({Attribute::TEXT, "typeName", 0, typeName});
    n->attributes.push_back({Attribute::TEXT, "attachmentType", 0, "none"});
    n->attributes.push_back({Attribute::SIGNED, "storlibType", 5, ""});
    n->attributes.push_back({Attribute::UNSIGNED, "controllerID", controller, ""});
}

// System / Controller / Channel / HardDrive, with logical drives and arrays
// beside the channels.
BenchNode* buildTree()
{
    // The fixed seed gives the same document on each run, so figures of different runs compare.
    // Each hard drive draws five numbers in a set order; one draw more or less changes the values
    // of the drives after it.
    uint32_t rnd = 12345;
    BenchNode* system = new BenchNode("System");
    system->attributes.push_back({Attribute::TEXT, "typeName", 0, "TarnellSystem"});
    system->attributes.push_back({Attribute::TEXT, "attachmentType", 0, "none"});
    system->attributes.push_back({Attribute::SIGNED, "storlibType", 5, ""});
    system->attributes.push_back({Attribute::TEXT, "version", 0, "4.2.0-1187"});

    // Each controller brings 413 elements: itself, 4 channels, 4 * 96 = 384 hard drives and 24
    // logical drives. With the root that makes 8 * 413 + 1 = 3305 elements.
    for (uint32_t c = 0; c < 8; ++c) {
        BenchNode* ctl = new BenchNode("Controller");
        addCommon(ctl, "TarnellAdapter", c);
        // A bare ampersand may not stand in an XML attribute value, so pugixml has to escape this
        // one when it saves.
        ctl->attributes.push_back({Attribute::TEXT, "productName", 0, "Tarnell RAID 8i & 8e"});
        ctl->attributes.push_back({Attribute::TEXT, "firmwareVersion", 0, "5.2.0-17419"});
        ctl->attributes.push_back({Attribute::TEXT, "serialNumber", 0, "TR" + std::to_string(810000 + c)});
        ctl->attributes.push_back({Attribute::UNSIGNED, "adapterType", 14, ""});
        ctl->attributes.push_back({Attribute::UNSIGNED, "cacheSize", 512, ""});
        ctl->attributes.push_back({Attribute::BOOL, "batteryPresent", 1, ""});
        ctl->attributes.push_back({Attribute::SIGNED, "temperature", 38 + c, ""});
        ctl->attributes.push_back({Attribute::UNSIGNED, "maxLogicalDrives", 64, ""});
        ctl->attributes.push_back({Attribute::UNSIGNED, "alarmState", 2, ""});
        // The node can join its parent before its own children exist, because the parent is given
        // a pointer. From here on the tree is released as a whole by Fixture's destructor.
        system->addChild(ctl);

        for (uint32_t ch = 0; ch < 4; ++ch) {
            BenchNode* channel = new BenchNode("Channel");
            addCommon(channel, "SASChannel", c);
            channel->attributes.push_back({Attribute::UNSIGNED, "channelID", ch, ""});
            channel->attributes.push_back({Attribute::UNSIGNED, "transferSpeed", 6, ""});
            channel->attributes.push_back({Attribute::UNSIGNED, "channelType", 4, ""});
            channel->attributes.push_back({Attribute::UNSIGNED, "initiatorID", 7, ""});
            channel->attributes.push_back({Attribute::UNSIGNED, "portCount", 4, ""});
            ctl->addChild(channel);

            for (uint32_t d = 0; d < 96; ++d) {
                BenchNode* drive = new BenchNode("HardDrive");
                addCommon(drive, "TarnellHardDrive", c);
                drive->attributes.push_back({Attribute::UNSIGNED, "channelID", ch, ""});
                drive->attributes.push_back({Attribute::UNSIGNED, "deviceID", d, ""});
                drive->attributes.push_back({Attribute::SIGNED, "deviceType", 0, ""});
                drive->attributes.push_back({Attribute::TEXT, "vendor", 0, "ZEQ"});
                drive->attributes.push_back({Attribute::TEXT, "model", 0, "ST4000NM0023"});
                drive->attributes.push_back(
                    {Attribute::TEXT, "serialNumber", 0, "Z1Z" + std::to_string(nextRandom(rnd))});
                drive->attributes.push_back({Attribute::TEXT, "firmwareLevel", 0, "GS0F"});
                drive->attributes.push_back({Attribute::SIGNED, "state", nextRandom(rnd) % 8, ""});
                // Gives 7814033073 to 7814037168, beyond the 4294967295 that 32 bits hold, hence
                // the U64 kind.
                drive->attributes.push_back(
                    {Attribute::U64, "size", 7814037168ull - nextRandom(rnd) % 4096, ""});
                drive->attributes.push_back({Attribute::UNSIGNED, "wwn0", nextRandom(rnd), ""});
                drive->attributes.push_back({Attribute::UNSIGNED, "wwn1", nextRandom(rnd), ""});
                drive->attributes.push_back({Attribute::BOOL, "pfaError", 0, ""});
                channel->addChild(drive);
            }
        }
        for (uint32_t l = 0; l < 24; ++l) {
            BenchNode* ld = new BenchNode("LogicalDrive");
            addCommon(ld, "TarnellLogicalDrive", c);
            ld->attributes.push_back({Attribute::UNSIGNED, "logicalDriveID", l, ""});
            ld->attributes.push_back({Attribute::SIGNED, "state", 0, ""});
            ld->attributes.push_back({Attribute::SIGNED, "raidLevel", 5, ""});
            ld->attributes.push_back({Attribute::U64, "dataSpace", 23442111504ull, ""});
            ld->attributes.push_back({Attribute::U64, "paritySpace", 7814037168ull, ""});
            ld->attributes.push_back({Attribute::BOOL, "blockedAccess", 0, ""});
            ld->attributes.push_back({Attribute::SIGNED, "writeCacheMode", 1, ""});
            ld->attributes.push_back({Attribute::TEXT, "name", 0, "Volume " + std::to_string(l)});
            ld->attributes.push_back({Attribute::UNSIGNED, "stripeSize", 256, ""});
            ctl->addChild(ld);
        }
    }
    return system;
}

// Our writer over the tree.
std::string writeOurs(const RaidObject& root)
{
    // Starts as null so that a writer that sets nothing is told apart below. The inner scope ends
    // the writer before the text is copied and the buffer is freed with delete[], which falls to
    // the caller.
    char* doc = nullptr;
    {
        XMLWriter w(&doc);
        w.writeTree(root);
    }
    // Constructing a std::string from a null pointer is undefined, so null becomes an empty text.
    std::string text = doc ? doc : "";
    delete[] doc;
    return text;
}

// The same content built as a pugixml document.
void buildPugi(const RaidObject& node, pugi::xml_node parent)
{
    // Valid only because buildTree makes nothing but BenchNode objects; a node of another class in
    // the tree would make this cast undefined behaviour.
    const BenchNode& n = static_cast<const BenchNode&>(node);
    pugi::xml_node e = parent.append_child(n.serializedName());
    for (const Attribute& a : n.attributes) {
        pugi::xml_attribute attr = e.append_attribute(a.name);
        switch (a.kind) {
        case Attribute::UNSIGNED:
            // The cast picks the set_value overload as well as the width. The largest UNSIGNED
            // values come from nextRandom and stay below 2^24, so nothing is cut off.
            attr.set_value(static_cast<unsigned int>(a.number));
            break;
        case Attribute::SIGNED:
            attr.set_value(static_cast<int>(a.number));
            break;
        case Attribute::U64:
            attr.set_value(static_cast<unsigned long long>(a.number));
            break;
        case Attribute::BOOL:
            attr.set_value(a.number != 0);
            break;
        case Attribute::TEXT:
            attr.set_value(a.text.c_str());
            break;
        }
    }
    // Recurses depth first after the attributes are set, so elements keep the order of the tree;
    // the depth is that of the tree, four levels.
    for (unsigned long i = 0; i < node.getChildCount(); ++i)
        buildPugi(*node.getChild(static_cast<int>(i)), e);
}

// pugixml may deliver a saved document in several pieces; each is appended, so the whole output
// ends up in memory and no file access enters the timing.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }
};

// Uses the same indent and flags as the benchmarks' own saves, so that the size main prints is the
// size of what they write. Change them together.
std::string savePugi(const pugi::xml_document& doc)
{
    StringWriter out;
    doc.save(out, "    ", pugi::format_default | pugi::format_no_declaration);
    return out.text;
}

// Owns the tree and the text that the benchmarks share, with the counts they are checked and
// labelled by.
struct Fixture {
    BenchNode* tree;
    std::string document;
    size_t elements;
    size_t attributes;

    Fixture() : tree(buildTree()), elements(0), attributes(0)
    {
        // Both parsers are therefore measured on the bytes of our writer, not on pugixml's output.
        document = writeOurs(*tree);
        std::vector<RaidObject*> all;
        // The list leaves the root out, so the root is added by hand: one element here and its
        // four attributes below. For the tree above the totals are 3305 elements and 52044
        // attributes (6505 per controller).
        tree->getChildren(all, true, false);
        elements = all.size() + 1;
        attributes = tree->attributes.size();
        for (RaidObject* o : all)
            attributes += static_cast<BenchNode*>(o)->attributes.size();
    }
    ~Fixture()
    {
        // The children go first, since the call needs the root still alive.
        tree->deleteAllChildren();
        delete tree;
    }
};

// Built on the first call and kept until the program ends, so references into it stay valid across
// benchmarks. The benchmarks call it before their timed loops, which keeps the building out of the
// measured time.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void setCounters(benchmark::State& state)
{
    // The rate counts the size of our document for the pugixml runs too, even when pugixml's own
    // output differs in size, so that the rates share one base.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().document.size()));
    state.counters["elements"] = static_cast<double>(fixture().elements);
}

void BM_Parse_Ours(benchmark::State& state)
{
    const std::string& doc = fixture().document;
    std::vector<char> buffer(doc.size());
    size_t attributes = 0;
    for (auto _ : state) {
        // The copy is made before the clock starts, as in the pugixml benchmark, so neither parser
        // is charged for it.
        memcpy(buffer.data(), doc.data(), doc.size());
        const auto start = std::chrono::steady_clock::now();
        SimpleXmlParser parser(buffer.data(), buffer.size());
        // Reset for each pass, so the check after the loop sees the count of the last pass alone
        // and not a sum over the iterations.
        attributes = 0;
        while (parser.parseNext()) {
            benchmark::DoNotOptimize(parser.pTag);
            // A step without a name reports no attribute and is not counted.
            if (parser.pName) {
                benchmark::DoNotOptimize(parser.pValue);
                ++attributes;
            }
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // A parser that loses attributes would look faster than it is; marking the run as an error
    // keeps such a time from passing as a result.
    if (attributes != fixture().attributes)
        state.SkipWithError("parser did not report every attribute");
    setCounters(state);
}

void BM_Parse_Pugixml(benchmark::State& state)
{
    const std::string& doc = fixture().document;
    std::vector<char> buffer(doc.size());
    for (auto _ : state) {
        // The in-place parse overwrites the buffer as it works, so each pass needs the original
        // bytes again. The buffer also has to outlive the document, whose strings point into it;
        // it is declared outside the loop for that.
        memcpy(buffer.data(), doc.data(), doc.size());
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document d;
        pugi::xml_parse_result r =
            d.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default);
        benchmark::DoNotOptimize(r);
        // Taken while the document still exists: its construction is timed, its destruction at the
        // end of the iteration is not.
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!r)
            state.SkipWithError("pugixml could not parse the document");
    }
    setCounters(state);
}

// Timed by the library's own clock, so an iteration includes creating and destroying the writer
// and freeing its buffer.
void BM_Write_Ours(benchmark::State& state)
{
    const RaidObject& tree = *fixture().tree;
    for (auto _ : state) {
        char* doc = nullptr;
        {
            XMLWriter w(&doc);
            w.writeTree(tree);
            benchmark::DoNotOptimize(doc);
        }
        delete[] doc;
    }
    setCounters(state);
}

// Each iteration builds the document, saves it and destroys both it and the output, which matches
// our side, where the freeing is timed as well.
void BM_Write_Pugixml(benchmark::State& state)
{
    const RaidObject& tree = *fixture().tree;
    for (auto _ : state) {
        pugi::xml_document d;
        buildPugi(tree, d);
        StringWriter out;
        d.save(out, "    ", pugi::format_default | pugi::format_no_declaration);
        benchmark::DoNotOptimize(out.text.data());
    }
    setCounters(state);
}

// Informative: pugixml's save alone, of a document built once.
void BM_Save_Pugixml(benchmark::State& state)
{
    // Built before the loop, so only the save and the growth of the output string are timed. The
    // gap to BM_Write_Pugixml is roughly the cost of building and freeing the document.
    pugi::xml_document d;
    buildPugi(*fixture().tree, d);
    for (auto _ : state) {
        StringWriter out;
        d.save(out, "    ", pugi::format_default | pugi::format_no_declaration);
        benchmark::DoNotOptimize(out.text.data());
    }
    setCounters(state);
}

// With UseManualTime the loop must call SetIterationTime in each iteration, and the library
// appends "/manual_time" to the reported name, which main has to spell out when it looks up the
// medians.
BENCHMARK(BM_Parse_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Pugixml)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Pugixml)->Unit(benchmark::kMillisecond);

// Medians are in seconds. For a document of 1 MB, 0.002 against 0.004 prints 2.000 ms (500.0 MB/s)
// against 4.000 ms (250.0 MB/s) and a ratio of 0.50, "ours at least as fast".
void printPair(BenchmarkResults& results, const SummaryReporter& r, const char* what, const char* ours,
               const char* pugi)
{
    const double o = r.median(ours);
    const double p = r.median(pugi);
    // Without a positive median on both sides there is no pair to compare, and the divisions below
    // would have no meaning, so the line is left out.
    if (o <= 0 || p <= 0)
        return;
    const double mb = static_cast<double>(fixture().document.size()) / 1e6;
    results.print("%-6s ours %8.3f ms (%7.1f MB/s)   pugixml %8.3f ms (%7.1f MB/s)   "
                  "ours/pugixml time ratio %.2f (%s)\n",
                  what, o * 1e3, mb / o, p * 1e3, mb / p, o / p,
                  o <= p ? "ours at least as fast" : "ours slower");
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    // When this returns false the program ends at once with the status it was given, before any
    // results object exists.
    if (!startBenchmarks(argc, argv, status))
        return status;
    BenchmarkResults results(argv[0]);
    SummaryReporter reporter(benchmain::consoleOptions());
    // The document and the ratios come with the console's results only; the
    // document is built when the first benchmark or that line needs it (a
    // listing needs none).
    const bool console = benchmain::display().console && !benchmain::display().listing;
    if (console) {
        const Fixture& f = fixture();
        // Serves only to measure pugixml's output for the line below; it is gone again before the
        // benchmarks start.
        pugi::xml_document check;
        buildPugi(*f.tree, check);
        // If even this first line cannot be printed, the runs are skipped and finish gives the
        // exit status.
        if (!results.print("document: %zu bytes, %zu elements, %zu attributes (pugixml's save: %zu bytes)\n",
                           f.document.size(), f.elements, f.attributes, savePugi(check).size()))
            return results.finish();
    }
    runBenchmarks(results, reporter);
    if (console) {
        results.print("\n");
        // These names must equal the reported ones: the parse pair carries the manual-time suffix,
        // the write pair does not. BM_Save_Pugixml has no counterpart and so no line here.
        printPair(results, reporter, "parse", "BM_Parse_Ours/manual_time", "BM_Parse_Pugixml/manual_time");
        printPair(results, reporter, "write", "BM_Write_Ours", "BM_Write_Pugixml");
    }
    return results.finish();
}
