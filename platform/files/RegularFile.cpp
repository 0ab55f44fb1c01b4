#include "RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace files {

namespace {

// strerror_r comes in two shapes; each overload takes one of them.
[[maybe_unused]] std::string FromStrerror(int Result, const char* Buffer) {
    return Result == 0 ? std::string(Buffer) : std::string();
}
[[maybe_unused]] std::string FromStrerror(const char* Text, const char*) { return Text ? std::string(Text) : std::string(); }

}  // namespace

std::string SystemReason(int Error) {
    char Buffer[256] = {};
    std::string Text = FromStrerror(strerror_r(Error, Buffer, sizeof Buffer), Buffer);
    return Text.empty() ? "Error " + std::to_string(Error) : Text;
}

std::string NotRegularReason(mode_t Mode) {
    if (S_ISREG(Mode)) return std::string();
    if (S_ISDIR(Mode)) return SystemReason(EISDIR);
    if (S_ISFIFO(Mode)) return "Not a regular file (named pipe)";
    if (S_ISCHR(Mode)) return "Not a regular file (character device)";
    if (S_ISBLK(Mode)) return "Not a regular file (block device)";
    if (S_ISSOCK(Mode)) return "Not a regular file (socket)";
    return "Not a regular file";
}

TRegularFile::TRegularFile(const std::string& Path) {
    // Judged by the name first, so that nothing but a regular file is ever
    // opened: opening a device can already do something.
    struct stat Named {};
    if (::stat(Path.c_str(), &Named) != 0) {
        Fail(errno);
        return;
    }
    if (!S_ISREG(Named.st_mode)) {
        FReason = NotRegularReason(Named.st_mode);
        return;
    }
    // Without waiting, and judged again by what was opened: the name may
    // lead elsewhere by now, and an open of a pipe without a writer would
    // wait for one.
    int Fd;
    do {
        Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        Fail(errno);
        return;
    }
    if (::fstat(Fd, &FStatus) != 0) {
        const int Error = errno;
        ::close(Fd);
        Fail(Error);
        return;
    }
    if (!S_ISREG(FStatus.st_mode)) {
        ::close(Fd);
        FReason = NotRegularReason(FStatus.st_mode);
        FStatus = {};
        return;
    }
    // Reads of a regular file do not wait anyway; the flag goes so that
    // nothing downstream has to think about it.
    if (const int Flags = ::fcntl(Fd, F_GETFL); Flags >= 0) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
    FFd = Fd;
}

TRegularFile::~TRegularFile() { Close(); }

TRegularFile::TRegularFile(TRegularFile&& Other) noexcept
    : FFd(std::exchange(Other.FFd, -1)),
      FMissing(Other.FMissing),
      FReason(std::move(Other.FReason)),
      FStatus(Other.FStatus) {}

TRegularFile& TRegularFile::operator=(TRegularFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        FFd = std::exchange(Other.FFd, -1);
        FMissing = Other.FMissing;
        FReason = std::move(Other.FReason);
        FStatus = Other.FStatus;
    }
    return *this;
}

void TRegularFile::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

void TRegularFile::Fail(int Error) {
    // A missing folder on the way is as good as a missing file.
    FMissing = Error == ENOENT || Error == ENOTDIR;
    FReason = SystemReason(Error);
}

int64_t TRegularFile::Read(void* Buffer, int64_t Size) {
    if (FFd < 0) return -1;
    for (;;) {
        const ssize_t N = ::read(FFd, Buffer, size_t(std::min<int64_t>(Size, int64_t(1) << 30)));
        if (N >= 0) return int64_t(N);
        if (errno == EINTR) continue;
        FReason = SystemReason(errno);
        return -1;
    }
}

bool TRegularFile::ReadAll(std::string& Bytes, int64_t Limit) {
    Bytes.clear();
    // The stated size is a hint only (files of the kernel's own state say
    // 0): one byte more tells whether it holds.
    const int64_t Stated = std::max<int64_t>(0, int64_t(FStatus.st_size));
    Bytes.resize(size_t(std::min(Stated + 1, Limit)));
    size_t Done = 0;
    while (int64_t(Done) < Limit) {
        if (Done == Bytes.size()) Bytes.resize(size_t(std::min<int64_t>(int64_t(Bytes.size()) * 2 + 65536, Limit)));
        const int64_t N = Read(Bytes.data() + Done, int64_t(Bytes.size() - Done));
        if (N < 0) {
            Bytes.clear();
            return false;
        }
        if (N == 0) break;
        Done += size_t(N);
    }
    Bytes.resize(Done);
    return true;
}

}  // namespace files
