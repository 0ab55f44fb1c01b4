// The print engine's spooling half: fonts, layouts, pagination with heading
// and footer, and the spool file of page records.
//
// Page records:
//   page start   0 0                    first record of every page
//   text line    L text... 0            L = layout number 1..32
//   rule         'U' L first last 0
//   position     'A' y-low y-high       y from the paper's top edge, signed
#include "PrintEngine.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Numbers in layout strings are kept far below what page arithmetic can
// overflow on (50 columns of this width still fit an int many times over).
constexpr int64_t MaxLayoutNumber = 1000000;

std::string SystemErrorText(int Code) { return std::strerror(Code); }

// Resets a flag however the handler it guards ends.
struct TFlagGuard {
    bool& Flag;
    explicit TFlagGuard(bool& F) : Flag(F) { Flag = true; }
    ~TFlagGuard() { Flag = false; }
};

}  // namespace

// ---- TFontList ------------------------------------------------------------------

TFontList::~TFontList() { Clear(); }

TFontSpec& TFontList::GetFont(int Index) {
    return const_cast<TFontSpec&>(std::as_const(*this).GetFont(Index));
}

const TFontSpec& TFontList::GetFont(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    return *FFonts[size_t(Index)];
}

int TFontList::AddFont(const TFontSpec& Font) {
    FFonts.push_back(std::make_unique<TFontSpec>(Font));
    return GetCount() - 1;
}

void TFontList::Delete(int Index) {
    GetFont(Index);  // range check
    FFonts.erase(FFonts.begin() + Index);
}

void TFontList::Clear() {
    while (!FFonts.empty())
        FFonts.pop_back();
}

// ---- TTwReport: life -------------------------------------------------------------

TTwReport::TTwReport(QObject* AOwner) : QObject(AOwner), Fonts(std::make_unique<TFontList>()) {}

TTwReport::~TTwReport() { CloseSpool(); }

TPrintLayout& TTwReport::Layout(int N) {
    if (N < 1 || N > MaxLayouts)
        throw std::out_of_range("Print layout " + std::to_string(N) +
                                " does not exist: layouts are numbered 1 to " +
                                std::to_string(MaxLayouts));
    return Layouts[size_t(N - 1)];
}

QPrinter& TTwReport::Printer() {
    if (FPrinter)
        return *FPrinter;
    if (!FOwnPrinter)
        FOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FOwnPrinter;
}

void TTwReport::SetPrinter(QPrinter* APrinter) { FPrinter = APrinter; }

// ---- layouts ---------------------------------------------------------------------

void TTwReport::SetLayout(int N, const QString& S) {
    TPrintLayout& Target = Layout(N);
    // Built aside, so that a layout string that fails leaves the layout as it was.
    TPrintLayout L;
    L.PenWidth = 10;
    int FontNumber = 1;
    int64_t MaxHeight = 0;
    const int Len = int(S.size());
    int I = 0;
    auto At = [&](int K) -> char16_t { return K < Len ? S[K].unicode() : u'\0'; };
    auto Number = [&]() -> int64_t {
        int64_t V = 0;
        while (At(I) >= u'0' && At(I) <= u'9') {
            V = std::min(V * 10 + (At(I) - u'0'), MaxLayoutNumber);
            ++I;
        }
        return V;
    };
    for (bool Reading = true; Reading && I < Len;) {
        const char16_t C = At(I);
        switch (C) {
        case u'F':
            ++I;
            FontNumber = int(Number());
            break;
        case u'W':
            ++I;
            L.PenWidth = int(Number());
            break;
        case u'L':
        case u'C':
        case u'R':
        case u'S': {
            ++I;
            if (L.ColumnCount == TPrintLayout::MaxColumns)
                throw std::out_of_range("Print layout " + std::to_string(N) + " has more than " +
                                        std::to_string(TPrintLayout::MaxColumns) + " columns");
            TPrintColumn& Col = L.Columns[size_t(L.ColumnCount++)];
            Col.Font = FontNumber;
            Col.Kind = C == u'L' ? ckLeft : C == u'C' ? ckCentre : C == u'R' ? ckRight : ckSpacer;
            Col.Overflow = false;
            Col.RuleAfter = false;
            const int64_t H = std::abs(int64_t(Fonts->GetFont(FontNumber - 1).Height()));
            MaxHeight = std::max(MaxHeight, std::min(H, MaxLayoutNumber));
            if (At(I) == u'*') {
                Col.Width = -1;
                ++I;
            } else {
                if (At(I) == u'+')
                    ++I;
                int64_t W = Number();
                while (At(I) == u'+') {
                    ++I;
                    W = std::min(W + Number(), MaxLayoutNumber);
                }
                Col.Width = int(W);
            }
            break;
        }
        case u'|':
            ++I;
            if (L.ColumnCount == 0)
                L.LeftRule = true;
            else
                L.Columns[size_t(L.ColumnCount - 1)].RuleAfter = true;
            break;
        case u'~':
            ++I;
            if (L.ColumnCount > 0)
                L.Columns[size_t(L.ColumnCount - 1)].Overflow = true;
            break;
        default:
            Reading = false;
            break;
        }
    }
    L.Height = int(MaxHeight) + 2;
    Target = L;
}

// ---- the report --------------------------------------------------------------------

void TTwReport::BeginReport() {
    CloseSpool();
    PageSizes.clear();
    PageBuffer.clear();
    TablesAllocated = true;
    // Layout numbers end at 32; fonts beyond that get no layout of their own.
    const int Defaults = std::min(Fonts->GetCount(), MaxLayouts);
    for (int N = 1; N <= Defaults; ++N)
        SetLayout(N, QStringLiteral("F%1L*").arg(N));
    PageCount = 0;
    PageNumber = 0;
    InHeading = false;
    InFooter = false;
    RoomHeight = PageHeight - TopMargin - BottomMargin - FooterHeight;
    PosY = RoomHeight + 1;  // the first line or position begins page 1
    try {
        OpenSpool();
    } catch (...) {
        CloseSpool();
        throw;
    }
}

void TTwReport::OpenSpool() {
    // The folder the environment names, even when it is missing: Qt's own
    // answer would then be empty, which means the current folder.
    QString Folder = qEnvironmentVariable("TMPDIR");
    if (Folder.isEmpty())
        Folder = QDir::tempPath();
    if (Folder.isEmpty())
        Folder = QStringLiteral(".");
    // Created exclusively, readable and writable by the owner alone: nobody
    // can slip a file or a link in under the name.
    QByteArray Name = QFile::encodeName(QDir(Folder).filePath(QStringLiteral("KVXXXXXX.tmp")));
    const int Fd = ::mkostemps(Name.data(), 4, O_CLOEXEC);
    if (Fd < 0) {
        const int Code = errno;
        throw EPrintSpoolError("Cannot create the print spool file in " +
                                   QFile::encodeName(Folder).toStdString() + ": " +
                                   SystemErrorText(Code),
                               Code);
    }
    SpoolFile = Fd;
    FSpoolName = QFile::decodeName(Name);
    SpoolOpen = true;
    FWritePos = 0;
    FSpoolError.clear();
    FSpoolErrorCode = 0;
}

void TTwReport::CloseSpool() {
    if (TablesAllocated) {
        PageSizes.clear();
        PageBuffer.clear();
        TablesAllocated = false;
    }
    // Without its tables no page can be read back.
    PageCount = 0;
    PageNumber = 0;
    if (SpoolOpen) {
        ::close(SpoolFile);
        ::unlink(QFile::encodeName(FSpoolName).constData());
        SpoolFile = -1;
        SpoolOpen = false;
        FSpoolName.clear();
    }
}

void TTwReport::CheckSpool() const {
    if (!SpoolOpen)
        throw EPrintSpoolError("The print spool file is not open: no report has been begun", EBADF);
    if (!FSpoolError.isEmpty())
        throw EPrintSpoolError(FSpoolError.toStdString(), FSpoolErrorCode);
}

void TTwReport::WriteRecord(const uint8_t* Data, size_t Size) {
    CheckSpool();
    // Records go to the end of the spool whatever was read last.
    size_t Done = 0;
    while (Done < Size) {
        const ssize_t N = ::pwrite(SpoolFile, Data + Done, Size - Done, off_t(FWritePos + int64_t(Done)));
        if (N > 0) {
            Done += size_t(N);
            continue;
        }
        if (N < 0 && errno == EINTR)
            continue;
        // Part of a record may have reached the file: the page sizes no longer
        // describe it, so the spool is given up rather than misread later.
        FSpoolErrorCode = N < 0 ? errno : ENOSPC;
        FSpoolError = QString::fromStdString("Cannot write the print spool file: " +
                                             SystemErrorText(FSpoolErrorCode));
        throw EPrintSpoolError(FSpoolError.toStdString(), FSpoolErrorCode);
    }
    FWritePos += int64_t(Size);
    PageSizes.back() += int64_t(Size);
}

// ---- pagination ------------------------------------------------------------------

void TTwReport::NewPage() {
    // A heading or footer that asks for a new page would start the page it is
    // on again and again.
    if (InHeading || InFooter)
        return;
    CheckSpool();
    if (PageCount >= 1 && FooterHeight != 0 && OnFooter) {
        TFlagGuard Footer(InFooter);
        RoomHeight = PageHeight - TopMargin - BottomMargin;
        SetPosition(int16_t(PageHeight - BottomMargin - FooterHeight));
        OnFooter(this);
    }
    ++PageCount;
    PageNumber = PageCount;
    PageSizes.push_back(0);
    PosY = 0;
    RoomHeight = PageHeight - TopMargin - BottomMargin - FooterHeight;
    static const uint8_t PageStart[2] = {0, 0};
    WriteRecord(PageStart, sizeof PageStart);
    TFlagGuard Heading(InHeading);
    if (OnHeading)
        OnHeading(this);
}

void TTwReport::EnsureRoom(int Layout, int Count) {
    const int64_t Height = this->Layout(Layout).Height;
    // Headings and footers never break their page.
    if (Height * Count + PosY > RoomHeight && !InHeading && !InFooter)
        NewPage();
}

void TTwReport::PrintLine(int Layout, QByteArrayView Text) {
    const int Height = this->Layout(Layout).Height;
    EnsureRoom(Layout, 1);
    PosY += Height;
    const size_t N = size_t(std::min<qsizetype>(Text.size(), MaxLineText));
    std::vector<uint8_t> Record(N + 2);
    Record[0] = uint8_t(Layout);
    for (size_t I = 0; I < N; ++I) {
        // A NUL would end the record early and the rest would be misread.
        const uint8_t B = uint8_t(Text[qsizetype(I)]);
        Record[I + 1] = B == 0 ? uint8_t(' ') : B;
    }
    Record[N + 1] = 0;
    WriteRecord(Record.data(), Record.size());
}

void TTwReport::PrintRule(int Layout, int First, int Last) {
    const TPrintLayout& L = this->Layout(Layout);
    if (PageCount == 0)
        return;
    if (First < 0)
        First += L.ColumnCount + 1;
    if (Last < 0)
        Last += L.ColumnCount + 1;
    if (First < 1 || First > L.ColumnCount || Last < 1 || Last > L.ColumnCount)
        throw std::out_of_range("Rule columns " + std::to_string(First) + " to " + std::to_string(Last) +
                                " are not columns of print layout " + std::to_string(Layout));
    ++PosY;
    const uint8_t Record[5] = {'U', uint8_t(Layout), uint8_t(First), uint8_t(Last), 0};
    WriteRecord(Record, sizeof Record);
}

void TTwReport::SetPosition(int16_t Y) {
    if (PageCount == 0)
        NewPage();
    PosY = Y - TopMargin;
    const uint16_t U = uint16_t(Y);
    const uint8_t Record[3] = {'A', uint8_t(U & 0xFF), uint8_t(U >> 8)};
    WriteRecord(Record, sizeof Record);
}

// ---- reading back ------------------------------------------------------------------

void TTwReport::LoadPage(int Page) {
    const int Count = std::min(PageCount, int(PageSizes.size()));
    PageBuffer.clear();
    PageNumber = 0;
    if (Count < 1)
        return;
    Page = std::clamp(Page, 1, Count);
    CheckSpool();
    int64_t Start = 0;
    for (int P = 0; P < Page - 1; ++P)
        Start += PageSizes[size_t(P)];
    const int64_t Size = PageSizes[size_t(Page - 1)];
    std::vector<uint8_t> Buffer(static_cast<size_t>(Size));
    int64_t Done = 0;
    while (Done < Size) {
        const ssize_t N = ::pread(SpoolFile, Buffer.data() + Done, size_t(Size - Done), off_t(Start + Done));
        if (N > 0) {
            Done += N;
            continue;
        }
        if (N < 0 && errno == EINTR)
            continue;
        const int Code = N < 0 ? errno : EIO;
        throw EPrintSpoolError("Cannot read the print spool file: " + SystemErrorText(Code), Code);
    }
    PageBuffer = std::move(Buffer);
    PageNumber = Page;
}
