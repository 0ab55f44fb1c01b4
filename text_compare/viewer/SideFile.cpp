#include "SideFile.h"

#include "LineReader.h"
#include "files/RegularFile.h"
#include "streams/ComponentStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What tells one version of an open file from another.
struct TFileVersion {
    int64_t Size = -1;
    int64_t Modified = 0, Changed = 0;  // ns
    bool operator==(const TFileVersion&) const = default;
};

TFileVersion VersionOf(int Fd) {
    TFileVersion V;
    struct stat St;
    if (Fd >= 0 && fstat(Fd, &St) == 0) {
        V.Size = int64_t(St.st_size);
        V.Modified = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
        V.Changed = int64_t(St.st_ctim.tv_sec) * 1000000000 + St.st_ctim.tv_nsec;
    }
    return V;
}

[[noreturn]] void Fail(const char* ClassName, const std::string& Reason = std::string()) {
    throw ESideFileError{QString::fromLatin1(ClassName), QString::fromLocal8Bit(Reason)};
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
        return std::unique_ptr<TMappedText>(new TMappedText(Base, Length + HugePage, Start, int64_t(Length)));
    }
    ~TMappedText() override {
        close();
        setData(QByteArray());
        munmap(FMap, FLength);
    }
    char* Data() const { return FData; }
    // Bytes the text may take.
    int64_t Capacity() const { return FCapacity; }
    // The text is the first Size bytes: the stream reads them in place.
    void Finish(int64_t Size) {
        setData(QByteArray::fromRawData(FData, qsizetype(Size)));
        open(QIODevice::ReadOnly);
    }

private:
    TMappedText(char* Map, size_t Length, char* Data, int64_t Capacity)
        : FMap(Map), FLength(Length), FData(Data), FCapacity(Capacity) {}
    char* FMap;
    size_t FLength;
    char* FData;
    int64_t FCapacity;
};

// The memory a text is read into: mapped for a large text of known size,
// else (or once a text outgrows its stated size) an array that grows.
class TTextMemory {
    static constexpr int64_t HeapStart = int64_t(16) << 20;

public:
    explicit TTextMemory(int64_t Expected) {
        if (Expected >= TMappedText::Worth)
            FMapped = TMappedText::Make(Expected);
        // One byte more than expected tells at once that there is no more.
        // Without a mapping (none was worth it, or none could be had for a
        // large file, of which the comparison may need only the start) the
        // array starts at a size that cannot fail for want of memory and
        // grows as the text turns out to need.
        if (!FMapped)
            FHeap.resize(qsizetype(std::min<int64_t>(Expected, HeapStart) + 1));
    }
    char* Data() { return FMapped ? FMapped->Data() : FHeap.data(); }
    // Room for Size bytes, the first Keep of them kept. Throws
    // std::bad_alloc when there is none.
    void Reserve(int64_t Size, int64_t Keep) {
        if (FMapped) {
            if (Size <= FMapped->Capacity())
                return;
            QByteArray Heap(qsizetype(Size), Qt::Uninitialized);
            std::memcpy(Heap.data(), FMapped->Data(), size_t(Keep));
            FMapped.reset();
            FHeap = std::move(Heap);
            return;
        }
        if (Size > FHeap.size())
            FHeap.resize(qsizetype(Size));
    }
    // What Reserve can take without moving the text.
    int64_t Room() const { return FMapped ? FMapped->Capacity() : int64_t(FHeap.size()); }
    // A stream over the first Size bytes.
    std::unique_ptr<QIODevice> Finish(int64_t Size) {
        if (FMapped) {
            FMapped->Finish(Size);
            return std::move(FMapped);
        }
        FHeap.truncate(qsizetype(Size));
        if (FHeap.capacity() - Size > Size / 4 + 4096)
            FHeap.squeeze();
        auto Stream = std::make_unique<QBuffer>();
        Stream->setData(FHeap);
        Stream->open(QIODevice::ReadOnly);
        return Stream;
    }

private:
    std::unique_ptr<TMappedText> FMapped;
    QByteArray FHeap;
};

// An open file's bytes, read into memory only as far as someone reads
// them: the engine's own line reader, run over it, takes exactly the part
// of the text that the engine can use.
class TFileOnDemand final : public QIODevice {
public:
    TFileOnDemand(files::TRegularFile& File, TTextMemory& Memory, int64_t Stated)
        : FFile(File), FMemory(Memory), FStated(Stated) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~TFileOnDemand() override { close(); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return std::max(FStated, FLoaded); }

    // Reads on until Size bytes are in memory or the file ends.
    void LoadUpTo(int64_t Size) {
        while (FLoaded < Size && !FEnded && !Failed()) {
            // Large reads: more than asked for when little is, the whole
            // room at once when it all is; the memory grows only once the
            // room it has is full (the file is longer than it said).
            int64_t Want = std::max(Size, FLoaded + Block);
            if (Want > FMemory.Room())
                Want = FLoaded < FMemory.Room() ? FMemory.Room() : FLoaded + std::max(Block, FLoaded);
            FMemory.Reserve(Want, FLoaded);
            const int64_t N = FFile.Read(FMemory.Data() + FLoaded, Want - FLoaded);
            if (N < 0)
                FError = FFile.Reason();
            else if (N == 0)
                FEnded = true;
            else
                FLoaded += N;
        }
    }
    int64_t Loaded() const { return FLoaded; }
    bool Failed() const { return !FError.empty(); }
    const std::string& Error() const { return FError; }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override {
        const int64_t Pos = pos();
        LoadUpTo(Pos + MaxSize);
        if (Failed())
            return -1;
        const int64_t N = std::clamp<int64_t>(FLoaded - Pos, 0, MaxSize);
        if (N > 0)
            std::memcpy(Data, FMemory.Data() + Pos, size_t(N));
        return N;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr int64_t Block = int64_t(2) << 20;
    files::TRegularFile& FFile;
    TTextMemory& FMemory;
    int64_t FStated;
    int64_t FLoaded = 0;
    bool FEnded = false;
    std::string FError;
};

// The lines of a text that a limit asks for.
int64_t LinesWanted(const TTextLimit& Limit) { return int64_t(Limit.Lines) + std::max(0, Limit.Ahead); }

// The length of the start of Text that holds its first LinesWanted lines
// and one more, as the engine reads them: to the end of the chunk that
// holds the last of them, or of the text. A chunk always ends at the end of
// a line (or of a piece of one too long for a chunk), and every chunk
// before it is read from the same bytes, so each line of that start reads
// as it reads in the whole text. Where those chunks pass Limit.Bytes, the
// start ends with the last chunk within them and Held tells how many lines
// it has. -1 when Limit.Reading stops the reading.
int64_t TextNeeded(QIODevice& Text, const TTextLimit& Limit, TTextHeld& Held) {
    TStreamCache Reader;
    Reader.Rules = Limit.Rules;
    Reader.SetStream(&Text);
    const int64_t Wanted = LinesWanted(Limit);
    for (int64_t N = 0; N <= Wanted; ++N) {
        const int64_t Before = Reader.NextStreamPos;
        if (Reader.NextLine() < 0)
            break;
        if (Reader.NextStreamPos == Before)
            continue;
        // A chunk was read: the lines before this one are all in the chunks
        // before it.
        if (Limit.Bytes > 0 && Reader.NextStreamPos > Limit.Bytes) {
            Held.CutShort = true;
            Held.Lines = int(N);
            return Before;
        }
        if (Limit.Reading && !Limit.Reading(Reader.NextStreamPos))
            return -1;
    }
    return Reader.NextStreamPos;
}

// The most of a text that the lines a limit asks for can take: a line takes
// at most a chunk, and the chunk of the last one ends at most a chunk after
// it starts; never more than the chunks within the limit's bytes and the
// one that passes them.
int64_t MostNeeded(const TTextLimit& Limit) {
    const int64_t Lines = (LinesWanted(Limit) + 2) * TStreamCache::ChunkSize;
    return Limit.Bytes > 0 ? std::min(Lines, Limit.Bytes + TStreamCache::ChunkSize) : Lines;
}

// A compiled form file, read whole and converted to its text form.
QByteArray FormText(files::TRegularFile& F, const TFileVersion& Before) {
    std::string Bytes;
    if (!F.ReadAll(Bytes, INT64_MAX))
        Fail("EReadError", F.Reason());
    if (!(VersionOf(F.Handle()) == Before))
        Fail("EReadError");
    try {
        const std::string Text = cstream::FormFileToText(Bytes);
        return QByteArray(Text.data(), qsizetype(Text.size()));
    } catch (const cstream::EComponentStreamError& E) {
        Fail(E.ClassName());
    }
}

}  // namespace

std::unique_ptr<QIODevice> ReadSideFile(const QByteArray& Path, int64_t& FileTime, bool& IsFormFile,
                                        const TTextLimit& Limit, TTextHeld* Held) {
    TTextHeld Kept;
    if (!Held)
        Held = &Kept;
    *Held = TTextHeld();
    files::TRegularFile F(Path.toStdString());
    if (!F.IsOpen())
        Fail("EFOpenError", F.Reason());
    const struct stat& St = F.Status();
    FileTime = int64_t(St.st_mtim.tv_sec) * 1000 + St.st_mtim.tv_nsec / 1000000;
    // Byte for byte: a suffix is compared with ASCII alone.
    const QString Suffix = QFileInfo(QString::fromLatin1(Path)).suffix().toLower();
    IsFormFile = Suffix == QLatin1String("dfm") || Suffix == QLatin1String("~df");
    const TFileVersion Before = VersionOf(F.Handle());
    const bool Limited = Limit.Lines > 0;

    if (IsFormFile) {
        char Head[4] = {};
        const ssize_t Got = pread(F.Handle(), Head, sizeof Head, 0);
        if (Got < 0)
            Fail("EReadError", files::SystemReason(errno));
        // A form file saved as text is read like any text.
        if (cstream::IsBinaryForm(std::string_view(Head, size_t(Got)))) {
            // A compiled form is converted whole, and its text is longer than
            // it: one past the bytes counts as a text cut short before its
            // first line.
            if (Limited && Limit.Bytes > 0 && int64_t(St.st_size) > Limit.Bytes) {
                Held->CutShort = true;
                auto Stream = std::make_unique<QBuffer>();
                Stream->open(QIODevice::ReadOnly);
                return Stream;
            }
            QByteArray Text = FormText(F, Before);
            if (Limited) {
                QBuffer Whole(&Text);
                Whole.open(QIODevice::ReadOnly);
                const int64_t Needed = TextNeeded(Whole, Limit, *Held);
                Whole.close();
                if (Needed < 0)
                    return nullptr;
                Text.truncate(qsizetype(Needed));
            }
            auto Stream = std::make_unique<QBuffer>();
            Stream->setData(Text);
            Stream->open(QIODevice::ReadOnly);
            return Stream;
        }
    }

    const int64_t Stated = std::max<int64_t>(0, int64_t(St.st_size));
    TTextMemory Memory(Limited ? std::min(Stated, MostNeeded(Limit)) : Stated);
    int64_t Size;
    {
        TFileOnDemand File(F, Memory, Stated);
        if (Limited) {
            Size = TextNeeded(File, Limit, *Held);
        } else {
            File.LoadUpTo(INT64_MAX);
            Size = File.Loaded();
        }
        if (File.Failed())
            Fail("EReadError", File.Error());
    }
    if (Size < 0)
        return nullptr;
    if (!(VersionOf(F.Handle()) == Before))
        Fail("EReadError");
    return Memory.Finish(Size);
}
