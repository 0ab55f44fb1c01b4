#include "LineReader.h"

#include "ComparisonRules.h"

#include <QBuffer>
#include <QIODevice>

#include "LineEndHits.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

// Code page 500 to 7-bit ASCII; bytes without a 7-bit equivalent read as 0xFF.
const unsigned char EbcdicToAscii[256] = {
    0x00, 0x01, 0x02, 0x03, 0xFF, 0x09, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0xFF, 0xFF, 0xFF, 0x08, 0xFF, 0x18, 0x19, 0xFF, 0xFF, 0x1C, 0x1D, 0x1E, 0x1F,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x17, 0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x06, 0x07,
    0xFF, 0xFF, 0x16, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x15, 0xFF, 0x1A,
    0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,
    0x26, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5D, 0x24, 0x2A, 0x29, 0x3B, 0x5E,
    0x2D, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xFF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x5C, 0xFF, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char CtrlZ = 26;

}  // namespace

// ---- TStreamCache ------------------------------------------------------------

TStreamCache::TStreamCache() = default;

TStreamCache::~TStreamCache() = default;

void TStreamCache::SetStream(QIODevice* AStream) {
    Stream = AStream;
    // The buffers are made again to the size of the new text.
    Buffer.reset();
    PreviousBuffer.reset();
    BufferSize = PreviousBufferSize = 0;
    Chunks.clear();
    CurrentChunk = -1;
    PreviousChunk = -1;
    NextStreamPos = 0;
    ScanPos = 0;
    FirstBufferHandle = 0;
    LastBufferHandle = -1;
    DetectedTerm[0] = CR;
    DetectedTerm[1] = LF;
    UsedTerm[0] = DetectedTerm[0];
    UsedTerm[1] = DetectedTerm[1];
    FEnds.clear();
    FEndAt = 0;
    FMemory = qobject_cast<const QBuffer*>(Stream);
    FMemoryData = nullptr;
    FMemorySize = 0;
    FFrameAt = SIZE_MAX;
    Eof = (Stream == nullptr);
}

const char* TStreamCache::StreamBytesSlow(TLineHandle Handle, size_t Length) {
    if (!FMemory || Chunks.empty())
        return nullptr;
    // The stream's bytes are looked at anew whenever a line lies elsewhere.
    const QByteArray& Bytes = FMemory->data();
    FMemoryData = Bytes.constData();
    FMemorySize = Bytes.size();
    const auto It = std::upper_bound(Chunks.begin(), Chunks.end(), Handle,
                                     [](TLineHandle H, const TChunkFrame& F) { return H < F.FirstHandle; });
    if (It == Chunks.begin())
        return nullptr;
    FFrameAt = size_t(It - Chunks.begin()) - 1;
    const TChunkFrame& F = Chunks[FFrameAt];
    const int64_t At = F.StreamPos + (Handle - F.FirstHandle);
    if (Handle + TLineHandle(Length) > F.FirstHandle + F.Length || At + int64_t(Length) > FMemorySize)
        return nullptr;
    return FMemoryData + At;
}

const char* TStreamCache::LineTextSlow(TLineHandle Handle, size_t Length) {
    // The other buffer is only swapped in.
    const bool InPrevious = PreviousChunk >= 0 && Handle >= Chunks[size_t(PreviousChunk)].FirstHandle &&
                            Handle < Chunks[size_t(PreviousChunk)].FirstHandle + Chunks[size_t(PreviousChunk)].Length;
    const char* Bytes = InPrevious ? nullptr : StreamBytes(Handle, Length);
    if (!Bytes)
        return LinePtr(Handle);
    // Within a line the scan only translates EBCDIC and turns a NUL into
    // the first line-end character.
    const bool Ebcdic = Rules && Rules->EbcdicText();
    FLine.resize(Length);
    for (size_t I = 0; I < Length; ++I) {
        const unsigned char B = static_cast<unsigned char>(Bytes[I]);
        const unsigned char C = Ebcdic ? EbcdicToAscii[B] : B;
        FLine[I] = char(C == 0 ? UsedTerm[0] : C);
    }
    return FLine.c_str();
}

int32_t TStreamCache::ReadAt(int64_t Pos, char* Dest, int32_t Count) {
    if (!Stream->seek(Pos))
        return 0;
    int32_t Done = 0;
    while (Done < Count) {
        const qint64 N = Stream->read(Dest + Done, Count - Done);
        if (N <= 0)
            break;
        Done += int32_t(N);
    }
    return Done;
}

void TStreamCache::ReserveBuffer(int32_t Size, int32_t Keep) {
    if (BufferSize >= Size)
        return;
    std::unique_ptr<char[]> Larger(new char[size_t(Size)]);
    if (Keep > 0)
        std::memcpy(Larger.get(), Buffer.get(), size_t(Keep));
    Buffer = std::move(Larger);
    BufferSize = Size;
}

void TStreamCache::SwapBuffers() {
    std::swap(Buffer, PreviousBuffer);
    std::swap(BufferSize, PreviousBufferSize);
}

// Up to ChunkSize bytes from Pos into Buffer. The buffer gets room for what
// the stream says it has left (most texts are shorter than a chunk) and one
// byte more, which tells in the same read whether it has more than it said;
// then it grows to a whole chunk.
int32_t TStreamCache::ReadChunkAt(int64_t Pos) {
    int64_t Want = ChunkSize;
    if (!Stream->isSequential())
        Want = std::clamp<int64_t>(Stream->size() - Pos + 1, 1, ChunkSize);
    ReserveBuffer(int32_t(Want) + 1, 0);
    int32_t Got = ReadAt(Pos, Buffer.get(), int32_t(Want));
    if (Got == Want && Want < ChunkSize) {
        ReserveBuffer(ChunkSize + 1, Got);
        Got += ReadAt(Pos + Got, Buffer.get() + Got, ChunkSize - Got);
    }
    return Got;
}

void TStreamCache::ReadChunk() {
    if (CurrentChunk >= 0) {
        PreviousChunk = CurrentChunk;
        SwapBuffers();
    }
    TChunkFrame Frame;
    Frame.StreamPos = NextStreamPos;
    Frame.Size = ReadChunkAt(NextStreamPos);
    Eof = Frame.Size < ChunkSize;
    // Lines are compared in the stream's memory only while what is read from
    // it is what it holds there: the scan compares the chunk with it as it
    // goes.
    FHeld = nullptr;
    if (FMemory) {
        const QByteArray& Bytes = FMemory->data();
        if (Frame.StreamPos + Frame.Size > Bytes.size())
            FMemory = nullptr;
        else
            FHeld = Bytes.constData() + Frame.StreamPos;
    }

    const bool Ebcdic = Rules && Rules->EbcdicText();
    if (Chunks.empty()) {
        if (Ebcdic) {
            DetectedTerm[0] = CR;
            DetectedTerm[1] = 0;
        } else {
            const auto* B = reinterpret_cast<const unsigned char*>(Buffer.get());
            for (int32_t i = 0; i < Frame.Size; ++i) {
                if (B[i] != CR && B[i] != LF)
                    continue;
                const unsigned char Other = B[i] == CR ? LF : CR;
                DetectedTerm[0] = B[i];
                DetectedTerm[1] = (i + 1 < Frame.Size && B[i + 1] == Other) ? Other : 0;
                break;
            }
        }
    }
    if (Rules && Rules->FlexibleTerm()) {
        UsedTerm[0] = CR;
        UsedTerm[1] = LF;
    } else {
        UsedTerm[0] = DetectedTerm[0];
        UsedTerm[1] = DetectedTerm[1];
    }

    ScanChunk(Frame, false);
    if (FHeld && FHeldDiffers)
        FMemory = nullptr;
    NextStreamPos += Frame.Size;

    Frame.FirstHandle = Chunks.empty() ? 0 : Chunks.back().FirstHandle + Chunks.back().Length;
    Chunks.push_back(Frame);
    CurrentChunk = int(Chunks.size()) - 1;
    FirstBufferHandle = Frame.FirstHandle;
    LastBufferHandle = Frame.FirstHandle + Frame.Length - 1;
}

void TStreamCache::ScanChunk(TChunkFrame& Frame, bool Reload) {
    auto* B = reinterpret_cast<unsigned char*>(Buffer.get());
    const bool Ebcdic = Rules && Rules->EbcdicText();
    const bool Flexible = Rules && Rules->FlexibleTerm();
    const bool CtrlZText = Rules && Rules->CtrlZIsText();
    const unsigned char Term1 = UsedTerm[0];
    const unsigned char Term2 = UsedTerm[1];
    int32_t Last = Frame.Size - 1;
    int32_t LastEnd = -1;
    // A chunk read for the first time tells NextLine where its lines end.
    if (!Reload) {
        FEnds.clear();
        FEndAt = 0;
    }
    // Each end as its offset times two, plus one where the second character
    // of a two-character line end follows it.
    auto Ended = [&](int32_t i) __attribute__((always_inline)) {
        if (!Reload && FEnds.size() < MaxEnds)
            FEnds.push_back(2 * i);
    };

    // The byte at i (already translated) that needs a look; false when the
    // text ends before it. i is left on the last byte taken.
    auto Take = [&](int32_t& i) __attribute__((always_inline)) -> bool {
        const unsigned char C = B[i];
        if (C == Term1) {
            // A pair's first half in the last byte: cut before it so that the
            // next chunk reads the pair whole.
            if (i == Last && Term2 != 0 && !Eof && LastEnd >= 0 && !Reload)
                return true;
            B[i] = 0;
            Ended(i);
            LastEnd = i;
            if (Term2 != 0 && i < Last) {
                const unsigned char Next = Ebcdic ? EbcdicToAscii[B[i + 1]] : B[i + 1];
                if (Next == Term2) {
                    ++i;
                    B[i] = Next;
                    LastEnd = i;
                    if (!Reload && !FEnds.empty() && FEnds.back() == 2 * (i - 1))
                        FEnds.back() |= 1;
                }
            }
        } else if (Term2 != 0 && C == Term2) {
            if (Flexible) {
                B[i] = 0;
                Ended(i);
                LastEnd = i;
            }
        } else if (C == 0) {
            B[i] = Term1;
        } else if (C == CtrlZ && !CtrlZText) {
            Last = i - 1;
            Eof = true;
            return false;
        }
        return true;
    };

    // The bytes as read, against those the stream holds (FHeld, when the
    // first scan of a chunk is told them): any difference shows in Differs.
    const auto* Held = reinterpret_cast<const unsigned char*>(Reload ? nullptr : FHeld);
    const int32_t Read = Frame.Size;
    int32_t Checked = 0;  // bytes compared so far
    unsigned char Differs = 0;
    FHeldDiffers = false;
    if (Held && (Ebcdic || Read < 64)) {
        Differs = std::memcmp(B, Held, size_t(Read)) != 0;
        Checked = Read;
    }
    if (Ebcdic) {
        for (int32_t i = 0; i <= Last; ++i) {
            B[i] = EbcdicToAscii[B[i]];
            if (!Take(i))
                break;
        }
    } else {
        // Bytes that need a look; all others are passed over.
        bool Special[256] = {};
        Special[CtrlZ] = !CtrlZText;
        Special[Term2] = Term2 != 0;
        Special[Term1] = Special[0] = true;
        int32_t i = 0;
        bool Stopped = false;
        // Sixty-four bytes at a time: a bit per byte that needs a look, the
        // bits taken in turn without going back to the bytes in between;
        // found a few kilobytes ahead, each compared with the bytes the
        // stream holds before the scan changes it.
        // A NUL only becomes the first line-end character: NULs are found
        // apart from the bytes that end lines and turned a block at a time,
        // so that a text of NULs (a disk image) scans as fast as letters.
        const unsigned char Look[4] = {Term1, Term2 != 0 ? Term2 : Term1, Term1, CtrlZText ? Term1 : CtrlZ};
        const unsigned char LookNul[4] = {0, 0, 0, 0};
        const bool Compare = Held && Checked == 0;
        constexpr int32_t SpanBlocks = 64;
        uint64_t Hits[SpanBlocks], Nuls[SpanBlocks];
        bool Other = false;  // the held bytes differ
        bool NoOther = false;
        for (int32_t Block = 0; Block + 63 <= Last && !Stopped;) {
            const int32_t Blocks = std::min<int32_t>(SpanBlocks, (Last + 1 - Block) / 64);
            lineendhits::Hits(B + Block, Compare ? Held + Block : nullptr, size_t(Blocks), Look, Hits, Other);
            if (Compare)
                Checked = Block + 64 * Blocks;
            // Each line end is told by the bits found before the NULs turn
            // into line-end characters; a NUL that follows a line end's first
            // character is no more its second than the character it turns into.
            lineendhits::Hits(B + Block, nullptr, size_t(Blocks), LookNul, Nuls, NoOther);
            for (int32_t K = 0; K < Blocks; ++K) {
                uint64_t M = Nuls[K];
                unsigned char* At = B + Block + 64 * K;
                if (M == ~uint64_t(0)) {
                    std::memset(At, Term1, 64);
                    continue;
                }
                for (; M != 0; M &= M - 1)
                    At[__builtin_ctzll(M)] = Term1;
            }
            for (int32_t K = 0; K < Blocks; ++K, Block += 64) {
                uint64_t M = i >= Block + 64 ? 0 : Hits[K] & (~uint64_t(0) << std::max(0, i - Block));
                while (M != 0) {
                    int32_t j = Block + __builtin_ctzll(M);
                    if (!Take(j)) {
                        Stopped = true;
                        break;
                    }
                    i = j + 1;
                    if (i - Block >= 64)
                        break;
                    M &= ~uint64_t(0) << (i - Block);
                }
                if (Stopped)
                    break;
                i = std::max(i, Block + 64);
            }
        }
        Differs |= Other;
        // The rest compared before the scan of the last bytes changes them.
        if (Held && Checked < Read) {
            Differs |= std::memcmp(B + Checked, Held + Checked, size_t(Read - Checked)) != 0;
            Checked = Read;
        }
        if (!Stopped)
            for (; i <= Last; ++i)
                if (Special[B[i]] && !Take(i))
                    break;
    }
    if (Held)
        FHeldDiffers = Differs != 0 || Checked < Read;

    if (Last >= 0 && Last > LastEnd) {
        if (Eof || LastEnd == -1) {
            ++Last;
            B[Last] = 0;
            Ended(Last);
        } else if (Reload) {
            throw ETextCompareError("Chunk error 5");
        } else {
            Last = LastEnd;
            Frame.Size = Last + 1;
        }
    }
    Frame.Length = Last + 1;
}

void TStreamCache::LoadChunk(int Index) {
    if (!PreviousBuffer)
        throw ETextCompareError("Chunk error 4");
    SwapBuffers();
    std::swap(CurrentChunk, PreviousChunk);
    const TChunkFrame& Frame = Chunks[size_t(Index)];
    if (CurrentChunk != Index) {
        CurrentChunk = Index;
        ReserveBuffer(Frame.Size + 1, 0);
        if (ReadAt(Frame.StreamPos, Buffer.get(), Frame.Size) < Frame.Size)
            throw ETextCompareError("Chunk Error 1");
        TChunkFrame Again = Frame;
        ScanChunk(Again, true);
        if (Again.Length != Frame.Length)
            throw ETextCompareError("Chunk error 2");
    }
    FirstBufferHandle = Frame.FirstHandle;
    LastBufferHandle = Frame.FirstHandle + Frame.Length - 1;
}

const char* TStreamCache::LinePtrSlow(TLineHandle Handle) {
    if (Handle == -1)
        return nullptr;
    // The first chunk, in reading order, whose last handle reaches Handle.
    const auto It = std::lower_bound(Chunks.begin(), Chunks.end(), Handle,
                                     [](const TChunkFrame& F, TLineHandle H) {
                                         return F.FirstHandle + F.Length - 1 < H;
                                     });
    if (Handle < 0 || It == Chunks.end())
        throw ETextCompareError("Chunk error 3");
    LoadChunk(int(It - Chunks.begin()));
    return Buffer.get() + (Handle - FirstBufferHandle);
}

TLineHandle TStreamCache::NextLineSlow() {
    if (!Stream)
        return -1;
    if (Chunks.empty() || ScanPos > Chunks.back().FirstHandle + Chunks.back().Length - 1) {
        if (Eof) {
            // Every line handed out: where they ended is of no more use.
            std::vector<int32_t>().swap(FEnds);
            return -1;
        }
        ReadChunk();
        if (ScanPos > LastBufferHandle)
            return -1;
    }
    const TLineHandle Handle = ScanPos;
    LinePtr(Handle);  // the chunk read last, into Buffer
    TakeLine(Handle);
    return Handle;
}

// ---- TLineHandles ------------------------------------------------------------

TLineHandles::TLineHandles(TStreamCache* ACache) : Cache(ACache) { Clear(); }

void TLineHandles::Clear() {
    Blocks.clear();
    Count = 0;
    Eof = false;
}

void TLineHandles::Widen(TBlock& B, int I, uint32_t Offset) {
    std::unique_ptr<uint32_t[]> Wide(new uint32_t[BlockSize]);
    for (int K = 0; K < I; ++K)
        Wide[K] = uint32_t(B.At(K) - B.Base);
    Wide[I] = Offset;
    B.Wide = std::move(Wide);
}

TLineHandle TLineHandles::HandlesSlow(int Index) {
    while (Index >= Count && !Eof) {
        const TLineHandle H = Cache->NextLine();
        if (H == -1) {
            Eof = true;
            break;
        }
        Store(H);
    }
    if (Index >= 0 && Index < Count)
        return Blocks[size_t(Index / BlockSize)].At(Index % BlockSize);
    return -1;
}

TLineHandle TLineHandles::NextHandle(int Index) {
    const TLineHandle Next = Index + 1 < Count || !Eof ? Handles(Index + 1) : -1;
    return Next < 0 ? Cache->TextEnd() : Next;
}

int TLineHandles::GetCount() {
    Handles(INT_MAX);
    return Count;
}
