// Comparison rules: how two texts are read, compared line by line and
// aligned, with their one-line string form kept in the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bit helpers over the packed rule fields.
bool IsFlagSet(uint32_t Value, uint32_t Mask);              // any bit of Mask set
void ChangeFlag(uint32_t& Value, uint32_t Mask, bool Set);  // set or clear Mask's bits
uint8_t GetByteOf(uint32_t Value, int N);                   // byte N, 0 = lowest
void PutByteOf(uint32_t& Value, int N, uint8_t B);

// One weighted match string: a matching line whose side-1 text contains Text
// weighs Weight in the match search.
struct TWeightItem {
    std::string Text;
    int32_t Weight = 0;
    bool operator==(const TWeightItem&) const = default;
};

class TRulesObject {
public:
    // Flags of MinorFlags. The comment flags double as the comment kinds.
    enum : uint32_t {
        mfIgnoreMinorDiff = 1,
        mfIgnoreCase = 2,
        mfIgnoreLeadingWS = 4,
        mfIgnoreTrailingWS = 8,
        mfIgnoreEmbeddedWS = 16,
        mfLiteralsInApostrophes = 256,
        mfLiteralsInDblQuotes = 512,
        mfSlashStarComments = 2048,
        mfParenStarComments = 4096,
        mfCurlyBraceComments = 8192,
        mfTokenComments = 16384,
        mfDblQuoteComments = 32768,
        mfBangComments = 65536,
        mfApostropheComments = 131072,
    };
    // Flags of the low byte of SyncSettings.
    enum : uint32_t { sfSuppressRecursion = 1, sfSeparateUnmatched = 2 };
    // Flags of Options.
    enum : uint32_t { opFlexibleTerm = 1, opEbcdicText = 2, opCtrlZIsText = 4 };

    static constexpr int32_t DefaultTabStop = 4;
    static constexpr uint32_t DefaultSyncSettings = 0x1F40A00;  // MinMatch 10, Tolerance 500
    static constexpr uint32_t DefaultMinorFlags = 14;
    static constexpr uint32_t DefaultColumnRange = 1;           // columns 1 to end of line

    TRulesObject();
    void Assign(const TRulesObject& Source);

    // Fields, in their declared order.
    std::string Name;
    int32_t TabStop = DefaultTabStop;
    uint32_t SyncSettings = DefaultSyncSettings;
    uint32_t MinorFlags = DefaultMinorFlags;
    uint32_t ColumnRange = DefaultColumnRange;
    uint32_t FHeaderLines = 0;  // read through HeaderLines() (its low word)
    uint32_t Options = 0;
    std::string CommentToken;
    std::vector<TWeightItem> Weights;

    // Properties over the packed fields.
    bool SuppressRecursion() const { return IsFlagSet(SyncSettings, sfSuppressRecursion); }
    void SetSuppressRecursion(bool V) { ChangeFlag(SyncSettings, sfSuppressRecursion, V); }
    bool SeparateUnmatched() const { return IsFlagSet(SyncSettings, sfSeparateUnmatched); }
    int MinMatch() const { return GetByteOf(SyncSettings, 1); }
    void SetMinMatch(int V) { PutByteOf(SyncSettings, 1, uint8_t(V)); }
    int Tolerance() const { return int(SyncSettings >> 16); }
    void SetTolerance(int V) { SyncSettings = (SyncSettings & 0xFFFFu) | (uint32_t(uint16_t(V)) << 16); }

    bool IgnoreMinorDiff() const { return IsFlagSet(MinorFlags, mfIgnoreMinorDiff); }
    void SetIgnoreMinorDiff(bool V) { ChangeFlag(MinorFlags, mfIgnoreMinorDiff, V); }
    bool IgnoreCase() const { return IsFlagSet(MinorFlags, mfIgnoreCase); }
    void SetIgnoreCase(bool V) { ChangeFlag(MinorFlags, mfIgnoreCase, V); }
    bool IgnoreLeadingWS() const { return IsFlagSet(MinorFlags, mfIgnoreLeadingWS); }
    void SetIgnoreLeadingWS(bool V) { ChangeFlag(MinorFlags, mfIgnoreLeadingWS, V); }
    bool IgnoreTrailingWS() const { return IsFlagSet(MinorFlags, mfIgnoreTrailingWS); }
    void SetIgnoreTrailingWS(bool V) { ChangeFlag(MinorFlags, mfIgnoreTrailingWS, V); }
    bool IgnoreEmbeddedWS() const { return IsFlagSet(MinorFlags, mfIgnoreEmbeddedWS); }
    void SetIgnoreEmbeddedWS(bool V) { ChangeFlag(MinorFlags, mfIgnoreEmbeddedWS, V); }
    bool LiteralsInApostrophes() const { return IsFlagSet(MinorFlags, mfLiteralsInApostrophes); }
    void SetLiteralsInApostrophes(bool V) { ChangeFlag(MinorFlags, mfLiteralsInApostrophes, V); }
    bool LiteralsInDblQuotes() const { return IsFlagSet(MinorFlags, mfLiteralsInDblQuotes); }
    void SetLiteralsInDblQuotes(bool V) { ChangeFlag(MinorFlags, mfLiteralsInDblQuotes, V); }
    bool SlashStarComments() const { return IsFlagSet(MinorFlags, mfSlashStarComments); }
    void SetSlashStarComments(bool V) { ChangeFlag(MinorFlags, mfSlashStarComments, V); }
    bool ParenStarComments() const { return IsFlagSet(MinorFlags, mfParenStarComments); }
    void SetParenStarComments(bool V) { ChangeFlag(MinorFlags, mfParenStarComments, V); }
    bool CurlyBraceComments() const { return IsFlagSet(MinorFlags, mfCurlyBraceComments); }
    void SetCurlyBraceComments(bool V) { ChangeFlag(MinorFlags, mfCurlyBraceComments, V); }
    bool TokenComments() const { return IsFlagSet(MinorFlags, mfTokenComments); }
    void SetTokenComments(bool V) { ChangeFlag(MinorFlags, mfTokenComments, V); }
    bool DblQuoteComments() const { return IsFlagSet(MinorFlags, mfDblQuoteComments); }
    bool BangComments() const { return IsFlagSet(MinorFlags, mfBangComments); }
    bool ApostropheComments() const { return IsFlagSet(MinorFlags, mfApostropheComments); }

    bool FlexibleTerm() const { return IsFlagSet(Options, opFlexibleTerm); }
    void SetFlexibleTerm(bool V) { ChangeFlag(Options, opFlexibleTerm, V); }
    bool EbcdicText() const { return IsFlagSet(Options, opEbcdicText); }
    bool CtrlZIsText() const { return IsFlagSet(Options, opCtrlZIsText); }

    int StartColumn() const { return int(ColumnRange & 0xFFFFu); }
    void SetStartColumn(int V) { ColumnRange = (ColumnRange & 0xFFFF0000u) | uint16_t(V); }
    int StopColumn() const { return int(ColumnRange >> 16); }
    void SetStopColumn(int V) { ColumnRange = (ColumnRange & 0xFFFFu) | (uint32_t(uint16_t(V)) << 16); }

    int HeaderLines() const { return int(FHeaderLines & 0xFFFFu); }

    // The rules string ("t4;s1F40A00;mE" for the defaults).
    std::string SaveToString() const;
    void LoadFromString(const std::string& S);

    // Comment and literal recognition at P, a character inside a NUL-ended
    // line. Results are the comment or literal kind (its flag value), 0 for none.
    int CommentStart(const char* P) const;
    int CommentEnd(const char* P, int Kind) const;
    int LiteralStart(const char* P) const;
    int LiteralEnd(const char* P, int Kind) const;

private:
    void Reset();
};
