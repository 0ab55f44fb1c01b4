#include "SideFile.h"

#include "streams/ComponentStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// What tells one version of an open file from another.
struct TFileVersion {
    int64_t Size = -1;
    int64_t Modified = 0, Changed = 0;  // ns
    bool operator==(const TFileVersion&) const = default;
};

TFileVersion VersionOf(const QFile& F) {
    TFileVersion V;
    struct stat St;
    if (F.handle() >= 0 && fstat(F.handle(), &St) == 0) {
        V.Size = int64_t(St.st_size);
        V.Modified = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
        V.Changed = int64_t(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    }
    return V;
}

[[noreturn]] void Fail(const char* ClassName) { throw ESideFileError{QString::fromLatin1(ClassName)}; }

// The file's bytes from its start to its end, read straight into the array
// that the memory stream will hold: no copy in between.
QByteArray ReadWhole(QFile& F) {
    const qint64 Stated = F.size();
    QByteArray Bytes(qsizetype(std::max<qint64>(0, Stated)), Qt::Uninitialized);
    qint64 Done = 0;
    for (;;) {
        if (Done == Bytes.size()) {
            // The end as stated: one more read tells whether there is more
            // (files whose stated size is not their length, such as pipes).
            char More[65536];
            const qint64 N = F.read(More, sizeof More);
            if (N < 0)
                Fail("EReadError");
            if (N == 0)
                break;
            Bytes.append(More, qsizetype(N));
            Done += N;
            continue;
        }
        const qint64 N = F.read(Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0)
            Fail("EReadError");
        if (N == 0)
            break;
        Done += N;
    }
    if (Done != Bytes.size()) {
        Bytes.resize(qsizetype(Done));
        Bytes.squeeze();
    }
    return Bytes;
}

// A memory stream over a text held in memory mapped for it alone. The
// mapping is of whole huge pages and advised for them: filling it then
// costs a fault per 2 MB instead of one per 4 KB page.
class TMappedText final : public QBuffer {
public:
    static constexpr size_t HugePage = size_t(2) << 20;
    // Texts from this size on are worth the rest of a huge page.
    static constexpr int64_t Worth = int64_t(256) << 10;

    // Room for Size bytes, nullptr when there is none.
    static std::unique_ptr<TMappedText> Make(int64_t Size) {
        const size_t Length = (size_t(Size) + HugePage - 1) / HugePage * HugePage;
        // Mapped with a huge page to spare, so that the text can start on
        // a huge page's boundary.
        void* Map = mmap(nullptr, Length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Map == MAP_FAILED)
            return nullptr;
        auto* Base = static_cast<char*>(Map);
        char* Start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Base) + HugePage - 1) & ~(HugePage - 1));
#ifdef MADV_HUGEPAGE
        madvise(Start, Length, MADV_HUGEPAGE);
#endif
        return std::unique_ptr<TMappedText>(new TMappedText(Base, Length + HugePage, Start));
    }
    ~TMappedText() override {
        close();
        setData(QByteArray());
        munmap(FMap, FLength);
    }
    char* Data() const { return FData; }
    // The text is the first Size bytes: the stream reads them in place.
    void Finish(int64_t Size) {
        setData(QByteArray::fromRawData(FData, qsizetype(Size)));
        open(QIODevice::ReadOnly);
    }

private:
    TMappedText(char* Map, size_t Length, char* Data) : FMap(Map), FLength(Length), FData(Data) {}
    char* FMap;
    size_t FLength;
    char* FData;
};

// A regular file of Stated bytes, read into mapped memory; nullptr (with
// the file back at its start) when it turns out longer than stated.
std::unique_ptr<TMappedText> ReadLarge(QFile& F, int64_t Stated) {
    std::unique_ptr<TMappedText> Text = TMappedText::Make(Stated);
    if (!Text)
        return nullptr;
    int64_t Done = 0;
    while (Done < Stated) {
        const qint64 N = F.read(Text->Data() + Done, Stated - Done);
        if (N < 0)
            Fail("EReadError");
        if (N == 0)
            break;
        Done += N;
    }
    char More;
    if (Done == Stated && F.read(&More, 1) > 0) {
        F.seek(0);
        return nullptr;
    }
    Text->Finish(Done);
    return Text;
}

}  // namespace

std::unique_ptr<QIODevice> ReadSideFile(const QString& FileName, int64_t& FileTime, bool& IsFormFile) {
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Fail("EFOpenError");
    FileTime = F.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    const QString Suffix = QFileInfo(FileName).suffix().toLower();
    IsFormFile = Suffix == QLatin1String("dfm") || Suffix == QLatin1String("~df");

    const TFileVersion Before = VersionOf(F);
    if (!IsFormFile && Before.Size >= TMappedText::Worth) {
        struct stat St;
        if (fstat(F.handle(), &St) == 0 && S_ISREG(St.st_mode)) {
            if (std::unique_ptr<TMappedText> Text = ReadLarge(F, Before.Size)) {
                if (F.error() != QFileDevice::NoError || !(VersionOf(F) == Before))
                    Fail("EReadError");
                return Text;
            }
        }
    }
    QByteArray Bytes = ReadWhole(F);
    if (F.error() != QFileDevice::NoError || !(VersionOf(F) == Before))
        Fail("EReadError");
    F.close();

    if (IsFormFile) {
        try {
            const std::string Text = cstream::FormFileToText(std::string_view(Bytes.constData(), size_t(Bytes.size())));
            Bytes = QByteArray(Text.data(), qsizetype(Text.size()));
        } catch (const cstream::EComponentStreamError& E) {
            Fail(E.ClassName());
        }
    }
    auto Stream = std::make_unique<QBuffer>();
    Stream->setData(Bytes);
    Stream->open(QIODevice::ReadOnly);
    return Stream;
}
