// Lines of a text: the chunked reader that hands out the lines of a seekable
// stream without holding the whole text, and the per-side line table.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QBuffer;
class QIODevice;
class TRulesObject;

// The comparison engine's one failure type; its text is shown to the user as is.
class ETextCompareError : public std::runtime_error {
public:
    explicit ETextCompareError(const std::string& Msg) : std::runtime_error(Msg) {}
};

// A line handle: the offset of the line's first byte in the concatenation of
// all chunk buffers in reading order; -1 for no line. 64-bit so that texts
// beyond 2 GB keep working.
using TLineHandle = int64_t;

// One chunk read so far.
struct TChunkFrame {
    int64_t StreamPos = 0;    // stream offset of the chunk's first byte
    int32_t Size = 0;         // stream bytes the chunk covers
    TLineHandle FirstHandle = 0;
    int32_t Length = 0;       // buffer bytes that belong to the chunk
};

// Reads one side's text chunk by chunk. The stream (a QIODevice open for
// reading and seekable) is not owned and must stay unchanged while lines of
// it are asked for: earlier chunks are read from it again.
class TStreamCache {
public:
    static constexpr int32_t ChunkSize = 200000;

    TStreamCache();
    ~TStreamCache();
    TStreamCache(const TStreamCache&) = delete;
    TStreamCache& operator=(const TStreamCache&) = delete;

    void SetStream(QIODevice* AStream);
    // Handle of the next line of the text, -1 when there is none.
    TLineHandle NextLine() {
        // Most lines follow their predecessor in the chunk read last.
        if (Stream && CurrentChunk >= 0 && size_t(CurrentChunk) + 1 == Chunks.size() &&
            ScanPos >= FirstBufferHandle && ScanPos <= LastBufferHandle) {
            const TLineHandle Handle = ScanPos;
            TakeLine(Handle);
            return Handle;
        }
        return NextLineSlow();
    }
    // The bytes of the stream that the Length bytes of text from Handle (a
    // line read before) were read from, where the stream holds its bytes in
    // memory and every chunk read from it so far came from there; nullptr
    // otherwise. A line's text is those bytes, with a NUL turned into
    // UsedTerm[0] and EBCDIC bytes translated.
    const char* StreamBytes(TLineHandle Handle, size_t Length) {
        if (FMemory && FFrameAt < Chunks.size()) {
            const TChunkFrame& F = Chunks[FFrameAt];
            if (Handle >= F.FirstHandle && Handle + TLineHandle(Length) <= F.FirstHandle + F.Length &&
                F.StreamPos + (Handle - F.FirstHandle) + int64_t(Length) <= FMemorySize)
                return FMemoryData + F.StreamPos + (Handle - F.FirstHandle);
        }
        return StreamBytesSlow(Handle, Length);
    }
    // The NUL-ended text of the line at Handle, Length bytes long, as
    // LinePtr gives it. Where the line lies in neither buffer but the
    // stream holds its bytes in memory, they are copied with the reading's
    // changes into a line of this reader's own, valid until the next such
    // copy, instead of its chunk being read and scanned again.
    const char* LineText(TLineHandle Handle, size_t Length) {
        if (Handle >= FirstBufferHandle && Handle <= LastBufferHandle && CurrentChunk >= 0)
            return Buffer.get() + (Handle - FirstBufferHandle);
        return LineTextSlow(Handle, Length);
    }
    // The handle one past the last line read (its line end included).
    TLineHandle TextEnd() const { return Chunks.empty() ? 0 : Chunks.back().FirstHandle + Chunks.back().Length; }
    // NUL-ended text of the line (nullptr for -1). Valid until this reader
    // has loaded two further chunks: use it at once.
    const char* LinePtr(TLineHandle Handle) {
        if (Handle >= FirstBufferHandle && Handle <= LastBufferHandle && CurrentChunk >= 0)
            return Buffer.get() + (Handle - FirstBufferHandle);
        return LinePtrSlow(Handle);
    }

    QIODevice* Stream = nullptr;
    const TRulesObject* Rules = nullptr;
    bool Eof = true;
    int64_t NextStreamPos = 0;
    std::vector<TChunkFrame> Chunks;
    int CurrentChunk = -1;
    int PreviousChunk = -1;
    // Each buffer has room for its chunk and a terminator: ChunkSize + 1
    // bytes at most, less for a text shorter than a chunk.
    std::unique_ptr<char[]> Buffer;
    std::unique_ptr<char[]> PreviousBuffer;  // made when a second chunk is read
    int32_t BufferSize = 0, PreviousBufferSize = 0;
    TLineHandle ScanPos = 0;
    TLineHandle FirstBufferHandle = 0;
    TLineHandle LastBufferHandle = -1;
    unsigned char DetectedTerm[2] = {13, 10};
    unsigned char UsedTerm[2] = {13, 10};
    size_t LastLineLength = 0;  // length of the line NextLine returned last
    const char* LastLineText = nullptr;  // and its text
    // Whether the second character of a two-character line end follows that
    // line's NUL (the next line then begins a byte later).
    bool LastLinePartner = false;

private:
    // Hands out the line at Handle, in the chunk read last and in Buffer.
    void TakeLine(TLineHandle Handle) {
        const int64_t At = Handle - FirstBufferHandle;
        LastLineText = Buffer.get() + At;
        // The scan told where the chunk's lines end, in order, and whether a
        // line end's second character follows.
        if (FEndAt < FEnds.size() && (FEnds[FEndAt] >> 1) >= At) {
            LastLineLength = size_t((FEnds[FEndAt] >> 1) - At);
            LastLinePartner = FEnds[FEndAt] & 1;
            ScanPos += TLineHandle(LastLineLength) + 1 + LastLinePartner;
        } else {
            LastLineLength = std::strlen(LastLineText);
            ScanPos += TLineHandle(LastLineLength) + 1;
            LastLinePartner = ScanPos <= LastBufferHandle && UsedTerm[1] != 0 &&
                              static_cast<unsigned char>(Buffer[size_t(ScanPos - FirstBufferHandle)]) == UsedTerm[1];
            ScanPos += LastLinePartner;
        }
        ++FEndAt;
    }
    TLineHandle NextLineSlow();
    const char* LinePtrSlow(TLineHandle Handle);
    void ReadChunk();
    void ScanChunk(TChunkFrame& Frame, bool Reload);
    void LoadChunk(int Index);
    int32_t ReadAt(int64_t Pos, char* Dest, int32_t Count);
    int32_t ReadChunkAt(int64_t Pos);
    void ReserveBuffer(int32_t Size, int32_t Keep);
    void SwapBuffers();
    // Where the lines of the chunk read last end (their NULs), in order, as
    // offsets in its buffer, up to MaxEnds of them; the next to hand out.
    static constexpr size_t MaxEnds = 16384;
    std::vector<int32_t> FEnds;
    size_t FEndAt = 0;
    const char* StreamBytesSlow(TLineHandle Handle, size_t Length);
    const char* LineTextSlow(TLineHandle Handle, size_t Length);
    std::string FLine;  // a line copied from the stream's bytes
    const QBuffer* FMemory = nullptr;  // the stream, while its reads are its bytes
    const char* FHeld = nullptr;       // its bytes of the chunk being read
    bool FHeldDiffers = false;         // the scan found them other than those read
    const char* FMemoryData = nullptr;  // its bytes as StreamBytes saw them last
    int64_t FMemorySize = 0;
    size_t FFrameAt = 0;               // the chunk StreamBytes found last
};

// Maps a 0-based line number of one side to its handle, reading on demand.
// A block holds the handles of 8192 lines as offsets from the block's first
// handle: those of each 64 lines as 16-bit offsets from the first of them,
// so that a handle takes a little over 2 bytes. A block in which 64 lines
// span 64 KB or more (very long lines) keeps 32-bit offsets instead: its
// lines span well under 4 GB, so a text may be of any size.
class TLineHandles {
public:
    static constexpr int BlockSize = 8192;
    static constexpr int GroupShift = 6;
    struct TBlock {
        TLineHandle Base = 0;
        std::unique_ptr<uint32_t[]> Groups{new uint32_t[BlockSize >> GroupShift]};
        std::unique_ptr<uint16_t[]> Offsets{new uint16_t[BlockSize]};
        std::unique_ptr<uint32_t[]> Wide;  // all offsets from Base, once one does not fit
        // A bit per line: its line end's second character lies between its
        // NUL and the next line, so that a line's length is known from the
        // handles alone.
        std::unique_ptr<uint64_t[]> Partner{new uint64_t[BlockSize / 64]()};
        TLineHandle At(int I) const {
            if (Wide)
                return Base + Wide[I];
            return Base + Groups[I >> GroupShift] + Offsets[I];
        }
        bool PartnerAt(int I) const { return (Partner[I >> 6] >> (I & 63)) & 1; }
    };

    explicit TLineHandles(TStreamCache* ACache);
    void Clear();
    // Reads the text's next line into the table: its text (valid as
    // LinePtr's) and length; false at the text's end.
    bool ReadLine(const char*& Text, size_t& Length) {
        if (Eof)
            return false;
        const TLineHandle H = Cache->NextLine();
        if (H == -1) {
            Eof = true;
            return false;
        }
        Store(H);
        Text = Cache->LastLineText;
        Length = Cache->LastLineLength;
        return true;
    }
    // Handle of line Index, -1 when the text has fewer lines.
    TLineHandle Handles(int Index) {
        if (Index >= 0 && Index < Count)
            return Blocks[size_t(Index / BlockSize)].At(Index % BlockSize);
        return HandlesSlow(Index);
    }
    // Reads the whole text; the number of its lines.
    int GetCount();
    // Length in bytes of line Index (0 <= Index < Count) without its text:
    // from its handle to the next line's (the text's end for the last),
    // less its line end.
    int64_t LineLength(int Index) {
        TLineHandle Handle;
        return Line(Index, Handle);
    }
    // The same, with the line's handle.
    int64_t Line(int Index, TLineHandle& Handle) {
        const TBlock& B = Blocks[size_t(Index) / BlockSize];
        const int I = Index % BlockSize;
        Handle = B.At(I);
        const TLineHandle Next = I + 1 < BlockSize && Index + 1 < Count ? B.At(I + 1) : NextHandle(Index);
        return Next - Handle - 1 - B.PartnerAt(I);
    }

    TStreamCache* Cache;
    std::vector<TBlock> Blocks;
    int Count = 0;
    bool Eof = false;

private:
    TLineHandle HandlesSlow(int Index);
    // The handle after line Index's line end: the next line's, or the
    // text's end after its last line.
    TLineHandle NextHandle(int Index);
    // Appends the handle of the line NextLine handed out last.
    void Store(TLineHandle H) {
        const int I = Count % BlockSize;
        if (I == 0) {
            Blocks.emplace_back();
            Blocks.back().Base = H;
        }
        TBlock& B = Blocks.back();
        const uint32_t Offset = uint32_t(H - B.Base);
        if (B.Wide) {
            B.Wide[I] = Offset;
        } else {
            if ((I & ((1 << GroupShift) - 1)) == 0)
                B.Groups[I >> GroupShift] = Offset;
            const uint32_t InGroup = Offset - B.Groups[I >> GroupShift];
            if (InGroup <= UINT16_MAX)
                B.Offsets[I] = uint16_t(InGroup);
            else
                Widen(B, I, Offset);
        }
        if (Cache->LastLinePartner)
            B.Partner[I >> 6] |= uint64_t(1) << (I & 63);
        ++Count;
    }
    void Widen(TBlock& B, int I, uint32_t Offset);
};

// Translation of EBCDIC (code page 500) bytes to 7-bit ASCII, 0xFF for none.
extern const unsigned char EbcdicToAscii[256];
