// The chunked line reader: line ends, special bytes, chunk limits and the
// failures when a stream changes under it.
#include "engine_util.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> ReadAll(const std::string& Text, uint32_t Options = 0) {
    TRulesObject Rules;
    Rules.Options = Options;
    TTextStream S(Text);
    TStreamCache Cache;
    Cache.Rules = &Rules;
    Cache.SetStream(S.Device());
    TLineHandles H(&Cache);
    std::vector<std::string> Lines;
    const int N = H.GetCount();
    for (int I = 0; I < N; ++I) {
        Lines.emplace_back(Cache.LinePtr(H.Handles(I)));
        // The table alone tells every line's length.
        EXPECT_EQ(H.LineLength(I), int64_t(Lines.back().size())) << "line " << I;
    }
    EXPECT_EQ(H.Handles(N), -1);
    return Lines;
}

using L = std::vector<std::string>;

// CR LF split over bytes 63 and 64, a NUL at 66, CR LF over 127 and 128, a
// Ctrl-Z at 169, more text after it.
std::string LongSpecials() {
    return std::string(63, 'a') + "\r\nb" + std::string(1, '\0') + std::string(60, 'c') + "\r\n" +
           std::string(40, 'd') + "\x1A" + "tail" + std::string(100, 'e');
}

// Runs of NULs over whole 64-byte steps and within one, a lone CR with a
// NUL after it where a CR LF pair would be, then an LF.
std::string NulRuns() {
    return std::string(130, '\0') + "\r\nx" + std::string(61, '\0') + "\r" + std::string(1, '\0') + "\ny" +
           std::string(64, 'z');
}

struct TReadCase {
    const char* Name;
    std::string Text;
    uint32_t Options;
    L Lines;
};
// CTest lists each case by its name rather than by its bytes.
void PrintTo(const TReadCase& C, std::ostream* Os) { *Os << C.Name; }

class EngineReaderLines : public ::testing::TestWithParam<TReadCase> {};

TEST_P(EngineReaderLines, SplitsAsTheTerminatorsSay) {
    EXPECT_EQ(ReadAll(GetParam().Text, GetParam().Options), GetParam().Lines);
}

const uint32_t Flex = TRulesObject::opFlexibleTerm;
const uint32_t Ebcdic = TRulesObject::opEbcdicText;
const uint32_t CtrlZ = TRulesObject::opCtrlZIsText;

INSTANTIATE_TEST_SUITE_P(
    Texts, EngineReaderLines,
    ::testing::Values(
        TReadCase{"Unterminated", "ab\r\ncd", 0, L{"ab", "cd"}},
        TReadCase{"FinalLineEnd", "x\r\n", 0, L{"x"}},
        TReadCase{"FinalEmptyLine", "x\r\n\r\n", 0, L{"x", ""}},
        TReadCase{"Empty", "", 0, L{}},
        TReadCase{"CrAlone", "a\rb\nc\r", 0, L{"a", "b\nc"}},
        TReadCase{"CrAloneFlexible", "a\rb\nc\r\nd\n\re", Flex, L{"a", "b", "c", "d", "", "e"}},
        TReadCase{"LoneCrInCrLfText", "a\r\nb\rc\nd", 0, L{"a", "b", "c\nd"}},
        TReadCase{"LfAlone", "a\nb\n", 0, L{"a", "b"}},
        TReadCase{"LfCr", "a\n\rb\n\r", 0, L{"a", "b"}},
        TReadCase{"LfCrFlexible", "a\n\rb", Flex, L{"a", "", "b"}},
        TReadCase{"NulInLine", std::string("a\0b\r\nc", 6), 0, L{"a\rb", "c"}},
        TReadCase{"NulSingleTerm", std::string("a\0b\nc", 5), 0, L{"a\nb", "c"}},
        TReadCase{"CtrlZEndsText", "a\r\nb\x1A" "c\r\nd", 0, L{"a", "b"}},
        TReadCase{"CtrlZAsText", "a\r\nb\x1A" "c\r\nd", CtrlZ, L{"a", "b\x1A" "c", "d"}},
        TReadCase{"CtrlZFirst", "\x1A" "abc", 0, L{}},
        TReadCase{"Ebcdic", "\xC1\x81\x0D\xF1\x4B\x04\x25", Ebcdic, L{"Aa", "1.\xFF\n"}},
        // Line ends, a NUL and a Ctrl-Z on and around the 64-byte steps of the scan.
        TReadCase{"SpecialsAcrossSteps", LongSpecials(), 0,
                  L{std::string(63, 'a'), "b\r" + std::string(60, 'c'), std::string(40, 'd')}},
        TReadCase{"SpecialsAcrossStepsFlexible", LongSpecials(), Flex,
                  L{std::string(63, 'a'), "b\r" + std::string(60, 'c'), std::string(40, 'd')}},
        TReadCase{"SpecialsAcrossStepsCtrlZAsText", LongSpecials(), CtrlZ,
                  L{std::string(63, 'a'), "b\r" + std::string(60, 'c'),
                    std::string(40, 'd') + "\x1A" + "tail" + std::string(100, 'e')}},
        TReadCase{"NulRunsAcrossSteps", NulRuns(), 0,
                  L{std::string(130, '\r'), "x" + std::string(61, '\r'), "\r\ny" + std::string(64, 'z')}},
        TReadCase{"NulRunsAcrossStepsFlexible", NulRuns(), Flex,
                  L{std::string(130, '\r'), "x" + std::string(61, '\r'), "\r", "y" + std::string(64, 'z')}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EngineReader, NilStreamHasNoLines) {
    TStreamCache Cache;
    Cache.SetStream(nullptr);
    TLineHandles H(&Cache);
    EXPECT_EQ(H.GetCount(), 0);
    EXPECT_EQ(Cache.NextLine(), -1);
    EXPECT_EQ(Cache.LinePtr(-1), nullptr);
}

TEST(EngineReader, LongStretchIsCutIntoChunkSizedLines) {
    const auto Lines = ReadAll(std::string(450000, 'x'));
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[0].size(), 200000u);
    EXPECT_EQ(Lines[1].size(), 200000u);
    EXPECT_EQ(Lines[2].size(), 50000u);
}

TEST(EngineReader, CrLfSplitByChunkBoundaryIsOneLineEnd) {
    // CR at the chunk's last byte, LF at the first byte of the next.
    const std::string Long(TStreamCache::ChunkSize - 1 - 3, 'x');
    const auto Lines = ReadAll("a\r\n" + Long + "\r\ntail\r\n");
    EXPECT_EQ(Lines, (L{"a", Long, "tail"}));
}

TEST(EngineReader, HandlesGrowPastChunksAndLinesStayReadable) {
    std::vector<std::string> Src;
    for (int I = 0; I < 30000; ++I)
        Src.push_back("line " + std::to_string(I) + std::string(size_t(I % 37), '-'));
    const auto Lines = ReadAll(JoinLines(Src));
    EXPECT_EQ(Lines, Src);
}

// Lines long enough that 64 of them span more than 64 KB, between short
// ones, in the first block of handles, at its end and in a later block.
TEST(EngineReader, HandlesOfLongLinesAmongShortOnes) {
    std::vector<std::string> Src;
    for (int I = 0; I < 20000; ++I) {
        const bool Long = I == 70 || I == 8191 || I == 8192 || I == 12000 || I == 12063;
        Src.push_back(std::to_string(I) + std::string(Long ? size_t(66000 + I) : size_t(I % 29), Long ? '#' : '-'));
    }
    EXPECT_EQ(ReadAll(JoinLines(Src)), Src);
}

// A stream that states a size other than its length: the reader sizes its
// buffers by the stated size but reads what the stream holds.
class TMisstatedBuffer : public QBuffer {
public:
    explicit TMisstatedBuffer(qint64 Stated) : FStated(Stated) {}
    qint64 size() const override { return FStated; }

private:
    qint64 FStated;
};

TEST(EngineReader, ReadsWhatTheStreamHoldsWhateverSizeItStates) {
    std::string Text;
    for (int I = 0; I < 9000; ++I)
        Text += "line " + std::to_string(I) + std::string(size_t(I % 53), '-') + "\r\n";
    Text += std::string(TStreamCache::ChunkSize + 10, 'x');  // a line beyond a chunk, no end
    for (const size_t Length : {size_t(10), Text.size()}) {
        const std::string Part = Text.substr(0, Length);
        const std::vector<std::string> Expected = ReadAll(Part);
        for (const qint64 Stated : {qint64(0), qint64(1), qint64(Length / 2), qint64(Length) - 1,
                                    qint64(Length) + 1, qint64(Length) * 3}) {
            SCOPED_TRACE(std::to_string(Length) + " bytes stated as " + std::to_string(Stated));
            QByteArray Data(Part.data(), qsizetype(Part.size()));
            TMisstatedBuffer Buf(Stated);
            Buf.setBuffer(&Data);
            Buf.open(QIODevice::ReadOnly);
            TRulesObject Rules;
            TStreamCache Cache;
            Cache.Rules = &Rules;
            Cache.SetStream(&Buf);
            TLineHandles H(&Cache);
            const int N = H.GetCount();
            std::vector<std::string> Lines;
            for (int I = 0; I < N; ++I)  // from the start again: earlier chunks are read anew
                Lines.emplace_back(Cache.LinePtr(H.Handles(I)));
            EXPECT_EQ(Lines, Expected);
        }
    }
}

// A stream that counts how often it is positioned, that is how many chunks
// the reader reads from it.
class TCountingBuffer : public QBuffer {
public:
    bool seek(qint64 Pos) override {
        ++Seeks;
        return QBuffer::seek(Pos);
    }
    int Seeks = 0;
};

struct EngineChunkedText : ::testing::Test {
    // Lines of 1000 bytes: 200 per chunk. Line 0 is in chunk 0, line 450 in chunk 2.
    QByteArray Data;
    TCountingBuffer Buf;
    TRulesObject Rules;
    TStreamCache Cache;
    TLineHandles H{&Cache};

    void SetUp() override {
        std::string Text;
        for (int I = 0; I < 1000; ++I) {
            std::string Line = "L" + std::to_string(I);
            Line.resize(998, '.');
            Text += Line + "\r\n";
        }
        Data = QByteArray(Text.data(), qsizetype(Text.size()));
        Buf.setBuffer(&Data);
        Buf.open(QIODevice::ReadOnly);
        Cache.Rules = &Rules;
        Cache.SetStream(&Buf);
        Buf.Seeks = 0;
    }
};

TEST_F(EngineChunkedText, ReadsLazilyAndReloadsEarlierChunksOnce) {
    ASSERT_NE(H.Handles(0), -1);
    EXPECT_EQ(Buf.Seeks, 1);
    ASSERT_NE(H.Handles(450), -1);  // third chunk
    EXPECT_EQ(Buf.Seeks, 3);
    EXPECT_EQ(std::string(Cache.LinePtr(H.Handles(0))).substr(0, 3), "L0.");
    EXPECT_EQ(Buf.Seeks, 4);
    EXPECT_EQ(std::string(Cache.LinePtr(H.Handles(450))).substr(0, 5), "L450.");
    EXPECT_EQ(Buf.Seeks, 4);  // still the previous chunk: no reading
    EXPECT_EQ(H.GetCount(), 1000);
    EXPECT_EQ(Buf.Seeks, 7);  // chunks 3 and 4, then the empty read at the end
}

void ExpectChunkError(TStreamCache& Cache, TLineHandle Handle, const char* Message) {
    try {
        Cache.LinePtr(Handle);
        ADD_FAILURE() << "no error, expected " << Message;
    } catch (const ETextCompareError& E) {
        EXPECT_STREQ(E.what(), Message);
    }
}

TEST_F(EngineChunkedText, ShortenedStreamFails) {
    ASSERT_EQ(H.GetCount(), 1000);
    Data.truncate(100000);  // the first chunk comes back short
    ExpectChunkError(Cache, H.Handles(0), "Chunk Error 1");
}

TEST_F(EngineChunkedText, ChunkThatNowScansShorterFails) {
    ASSERT_EQ(H.GetCount(), 1000);
    Data[10] = '\x1A';  // a Ctrl-Z now ends the first chunk early
    ExpectChunkError(Cache, H.Handles(0), "Chunk error 2");
}

TEST_F(EngineChunkedText, ChunkThatNowEndsInsideALineFails) {
    ASSERT_NE(H.Handles(450), -1);  // more text follows the chunks read
    const TChunkFrame F = Cache.Chunks[0];
    Data[qsizetype(F.Size - 2)] = 'x';  // its last line end is gone
    Data[qsizetype(F.Size - 1)] = 'x';
    ExpectChunkError(Cache, H.Handles(0), "Chunk error 5");
}

TEST_F(EngineChunkedText, HandleOfNoChunkFails) {
    ASSERT_NE(H.Handles(0), -1);
    ExpectChunkError(Cache, 5000000, "Chunk error 3");
}

}  // namespace
