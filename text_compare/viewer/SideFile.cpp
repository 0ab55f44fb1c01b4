#include "SideFile.h"

#include "streams/ComponentStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

std::unique_ptr<QIODevice> ReadSideFile(const QString& FileName, int64_t& FileTime, bool& IsFormFile) {
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Fail("EFOpenError");
    FileTime = F.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    const QString Suffix = QFileInfo(FileName).suffix().toLower();
    IsFormFile = Suffix == QLatin1String("dfm") || Suffix == QLatin1String("~df");

    const TFileVersion Before = VersionOf(F);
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
