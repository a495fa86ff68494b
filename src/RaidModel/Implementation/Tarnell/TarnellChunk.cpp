/*
 * Builds data chunks from plain int values and passes them to Chunk, which stores them. The class
 * adds type names and trace calls but no state.
 */
#include "RaidModel/Implementation/Tarnell/TarnellChunk.h"

#include <cstring>

#include "RaidModel/Implementation/Tarnell/TarnellTrace.h"

namespace {
// Going through int64_t extends the sign before the value becomes unsigned: -2 turns into 2^64 -
// 2, not 2^32 - 2.
BLOCK_T widenedSectors(int value) { return static_cast<BLOCK_T>(static_cast<int64_t>(value)); }
} // namespace

TarnellChunk::TarnellChunk() : Chunk() { tarnellTraceConstruct("TarnellChunk"); }

TarnellChunk::TarnellChunk(const TarnellChunk& right) : Chunk(right)
{
    tarnellTraceConstruct("TarnellChunk");
}

TarnellChunk::TarnellChunk(
    int channelIDIN, int deviceIDIN, int startSectorIN, int numSectorIN, int reservedIN, int groupIN)
    : Chunk(static_cast<unsigned long>(channelIDIN), static_cast<unsigned long>(deviceIDIN),
        widenedSectors(startSectorIN), widenedSectors(numSectorIN), static_cast<unsigned long>(reservedIN),
        static_cast<unsigned long>(groupIN), CHUNK_TYPE_DATA, CHUNK_NORMAL)
{
    tarnellTraceConstruct("TarnellChunk");
}

TarnellChunk::~TarnellChunk() { tarnellTraceDestruct("TarnellChunk"); }

bool TarnellChunk::isInstanceOf(const char* type) const
{
    return isClassName(type, "TarnellChunk") || Chunk::isInstanceOf(type);
}

const char* TarnellChunk::typeName() const { return "TarnellChunk"; }

// The written form carries the base name, while typeName gives the real class.
const char* TarnellChunk::serializedName() const { return "Chunk"; }
