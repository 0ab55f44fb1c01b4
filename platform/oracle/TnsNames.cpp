#include "TnsNames.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ora {

namespace {

// Looked up for every byte of a word: a table each.
struct TByteTable {
    bool Of[256];
    bool operator()(char C) const { return Of[static_cast<unsigned char>(C)]; }
};

constexpr TByteTable EndsWord = [] {
    TByteTable T{};
    for (int C = 0; C < 256; ++C)
        T.Of[C] = C <= 0x20 || C == '(' || C == ')' || C == '=' || C == ',' || C == '#';
    return T;
}();

TByteTable NameChars() {
    TByteTable T{};
    for (int C = 0; C < 256; ++C)
        T.Of[C] = std::isalnum(C) || C == '_' || C == '.' || C == '-' || C == '$' || C == '#';
    return T;
}

}  // namespace

// An entry is NAME [, NAME ...] = ( ... ) at parenthesis depth 0; '#' starts a
// comment up to the end of the line. Whatever does not fit that shape is
// dropped up to the next place where a name can start, so a damaged file
// still gives the entries around the damage.
TTnsNamesParser::TTnsNamesParser(size_t MaxNames) : FMaxNames(MaxNames) {}

void TTnsNamesParser::Reset() {
    FPending.clear();
    if (!FPendingSet.empty()) FPendingSet.clear();
    FPendingOver = false;
    FEntry = TEntry::Start;
}

// The names of an entry wait for its value; only those not given before are
// kept, and no more than can still be given, so that a long list of names
// without a value takes no more memory than the names given.
void TTnsNamesParser::AddPending() {
    if (FPendingOver) return;  // the entry is left out whatever follows
    // An entry has a name or two: they are compared one by one, and looked
    // up only once there are many.
    constexpr size_t FewNames = 16;
    if (FPending.size() < FewNames ? std::find(FPending.begin(), FPending.end(), FWord) != FPending.end()
                                   : FPendingSet.count(FWord) != 0)
        return;
    if (FSeen.count(FWord)) return;
    if (FNames.size() + FPending.size() >= FMaxNames) {
        FPendingOver = true;
        return;
    }
    FPending.push_back(FWord);
    if (FPending.size() == FewNames) FPendingSet.insert(FPending.begin(), FPending.end());
    else if (FPending.size() > FewNames) FPendingSet.insert(FWord);
}

void TTnsNamesParser::Commit() {
    for (std::string& Name : FPending) {
        FSeen.insert(Name);
        FNames.push_back(std::move(Name));
    }
    FFull = FPendingOver;
}

void TTnsNamesParser::EndWord() {
    static const TByteTable NameChar = NameChars();
    const bool Valid = FWord.size() <= MaxTnsNameLength &&
                       std::all_of(FWord.begin(), FWord.end(), [](char C) { return NameChar(C); });
    if (FEntry == TEntry::AfterEquals || !Valid) {
        Reset();  // a bare value or a word that cannot be a name
    } else {
        if (FEntry != TEntry::AfterComma) Reset();  // a name without a comma before it starts an entry
        AddPending();
        FEntry = TEntry::AfterName;
    }
    FWord.clear();
}

void TTnsNamesParser::Feed(const char* Data, size_t Size) {
    size_t I = 0;
    while (I < Size && !FFull) {
        switch (FMode) {
        case TMode::Comment:
        case TMode::ValueComment: {
            // The line end itself is left to the mode the comment returns to.
            const void* End = std::memchr(Data + I, '\n', Size - I);
            if (!End) {
                I = Size;
                break;
            }
            I = size_t(static_cast<const char*>(End) - Data);
            FMode = FMode == TMode::Comment ? TMode::Between : TMode::Value;
            break;
        }
        case TMode::Value:
            // The whole value is skipped, comments included.
            for (; I < Size; ++I) {
                const char C = Data[I];
                if (C == '#') {
                    FMode = TMode::ValueComment;
                    ++I;
                    break;
                }
                if (C == '(') {
                    ++FDepth;
                } else if (C == ')' && --FDepth == 0) {
                    FMode = TMode::Between;
                    ++I;
                    break;
                }
            }
            break;
        case TMode::Word: {
            const size_t B = I;
            while (I < Size && !EndsWord(Data[I])) ++I;
            // One byte past the longest name is enough to tell that it is none.
            FWord.append(Data + B, std::min(I - B, MaxTnsNameLength + 1 - std::min(FWord.size(), MaxTnsNameLength + 1)));
            if (I < Size) {
                EndWord();
                FMode = TMode::Between;
            }
            break;
        }
        case TMode::Between: {
            const char C = Data[I];
            if (C == '#') {
                FMode = TMode::Comment;
                ++I;
            } else if (static_cast<unsigned char>(C) <= 0x20) {
                while (++I < Size && static_cast<unsigned char>(Data[I]) <= 0x20) {
                }
            } else if (C == '(') {
                if (FEntry == TEntry::AfterEquals) Commit();
                if (FFull) break;  // the names stop before this value
                Reset();
                FMode = TMode::Value;
                FDepth = 1;
                ++I;
            } else if (C == ',') {
                FEntry == TEntry::AfterName ? void(FEntry = TEntry::AfterComma) : Reset();
                ++I;
            } else if (C == '=') {
                FEntry == TEntry::AfterName ? void(FEntry = TEntry::AfterEquals) : Reset();
                ++I;
            } else if (C == ')') {
                Reset();
                ++I;
            } else {
                // A word, most often whole within this chunk.
                const size_t B = I;
                while (I < Size && !EndsWord(Data[I])) ++I;
                FWord.assign(Data + B, std::min(I - B, MaxTnsNameLength + 1));
                if (I < Size) EndWord();
                else FMode = TMode::Word;  // it goes on in the next chunk
            }
            break;
        }
        }
    }
    FConsumed += I;
}

bool ReadTnsNamesFile(const std::string& Path, TTnsNamesFile& Result, uint64_t MaxBytes, size_t MaxNames) {
    Result = {};
    files::TRegularFile F(Path);
    if (!F.IsOpen()) return false;
    TTnsNamesParser Parser(MaxNames);
    // Read in chunks: the text itself is never held, only its names. A small
    // file takes a chunk of its own size (the stated size is a hint only).
    const uint64_t Stated = uint64_t(std::max<off_t>(0, F.Status().st_size));
    std::string Chunk(size_t(std::clamp<uint64_t>(Stated + 1, 4096, uint64_t(1) << 20)), '\0');
    uint64_t Read = 0;
    while (!Parser.Full() && Read < MaxBytes) {
        const int64_t N = F.Read(Chunk.data(), int64_t(std::min<uint64_t>(Chunk.size(), MaxBytes - Read)));
        if (N < 0) return false;
        if (N == 0) break;
        Parser.Feed(Chunk.data(), size_t(N));
        Read += uint64_t(N);
    }
    char Next;
    const bool More = Parser.Full() || (Read == MaxBytes && F.Read(&Next, 1) > 0);
    Result.Path = Path;
    Result.Whole = !More;
    Result.Listed = Parser.Full() ? Parser.Consumed() : Read;
    Result.FileBytes = std::max<uint64_t>(uint64_t(std::max<off_t>(0, F.Status().st_size)), Read);
    Result.Names = Parser.TakeNames();
    return true;
}

}  // namespace ora
