// Files named by a user or by the environment (dropped and loaded texts,
// the settings file, tnsnames.ora, the report definition, an embedded
// database, a client library) are opened for reading only when they are
// regular files. A pipe would block the open or the first read until some
// other program writes into it; a device such as /dev/zero never ends; a
// folder or a socket has no text at all. Anything else is refused before it
// is opened or read, with the system's reason.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace files {

class TRegularFile {
public:
    TRegularFile() = default;
    // Opens Path (in the platform's file-name encoding) for reading.
    explicit TRegularFile(const std::string& Path);
    ~TRegularFile();
    TRegularFile(TRegularFile&& Other) noexcept;
    TRegularFile& operator=(TRegularFile&& Other) noexcept;
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    // The open descriptor, -1 when the file could not be opened.
    int Handle() const { return FFd; }
    // The opened file's status, taken from the descriptor itself.
    const struct stat& Status() const { return FStatus; }
    // Nothing of that name: a file that is normally optional can pass over
    // this case silently. False for every other failure.
    bool Missing() const { return FMissing; }
    // Why the file could not be opened, as the system words it ("Permission
    // denied", "Is a directory", "Too many levels of symbolic links", "Not a
    // regular file (named pipe)"); empty once open.
    const std::string& Reason() const { return FReason; }
    void Close();

    // Reads up to Size bytes at the current position, retrying interrupted
    // reads: the bytes read, 0 at the end, -1 on an error (Reason says it).
    int64_t Read(void* Buffer, int64_t Size);
    // Reads from the current position to the end, but no more than Limit
    // bytes; false on an error (Reason says it).
    bool ReadAll(std::string& Bytes, int64_t Limit);

private:
    void Fail(int Error);
    int FFd = -1;
    bool FMissing = false;
    std::string FReason;
    struct stat FStatus {};
};

// The system's text for an error number ("Permission denied").
std::string SystemReason(int Error);

// Why a file of this mode cannot be read as a text; empty for a regular file.
std::string NotRegularReason(mode_t Mode);

}  // namespace files
