// Reading one side's file into the memory stream that the engine aligns:
// the viewer's whole path from a file name to a text, kept apart from the
// form so that it runs without a widget (the alignment benchmark loads its
// texts through it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TRulesObject;

// A file that could not be opened, read or converted. ClassName names the
// failure ("EFOpenError", "EReadError", "EInvalidImage"); Reason is the
// system's own word for it where there is one ("Permission denied", "Not a
// regular file (named pipe)"), and then the error box shows it in place of
// the class name.
struct ESideFileError {
    QString ClassName;
    QString Reason;
    // What the error box shows under the file's name.
    QString Text() const { return Reason.isEmpty() ? ClassName : Reason; }
};

// How much of a text the comparison can use. The engine places at most
// Lines result lines, each taking at least one line of each side it shows,
// and settles them from the lines it may search past them (Ahead, as
// SearchReach gives it): the text is read as far as its first Lines + Ahead
// lines and one more, which tells the engine that the text goes on, each
// line read by Rules as the engine reads it (line ends, EBCDIC, Ctrl-Z).
// Lines 0 keeps the whole text. Whatever its lines, no more than Bytes of a
// text are held (0: no bound); Reading, when set, is told the bytes read so
// far every chunk and stops the reading by answering false.
struct TTextLimit {
    const TRulesObject* Rules = nullptr;
    int Lines = 0;
    int Ahead = 0;
    int64_t Bytes = 0;
    std::function<bool(int64_t Read)> Reading;
};

// The most of a file that the viewer holds for one side: the lines that the
// engine can place and settle take far less in any ordinary text, and a
// file of no line ends (a disk image) then stays a few hundred pieces of
// lines and within a desktop's memory.
inline constexpr int64_t MaxSideBytes = int64_t(64) << 20;

// What was held of a text read under a limit.
struct TTextHeld {
    // The text goes on past the bytes held: they stop short of the lines
    // the limit asks for.
    bool CutShort = false;
    int Lines = 0;  // the lines held, when CutShort
};

// Reads FileName into a new memory stream, open for reading at its start;
// compiled form files (".dfm", ".~df") are converted to their text form.
// Only a regular file is read: anything else is refused before it is
// opened. Of a text longer than Limit allows, the stream holds the start
// that the comparison can use (whole lines, to the end of the engine's
// chunk that holds the last of them): every line in it reads as it reads
// in the whole text. FileTime receives the last write time (ms since the
// epoch) once the file is open, IsFormFile whether the name is a form
// file's. A file that changes while it is read fails with "EReadError":
// its bytes would be a mix of two versions. Throws ESideFileError, or
// std::bad_alloc for a text that does not fit in memory. Held, when given,
// tells whether the text was cut short by the limit's bytes. A reading
// stopped by Limit.Reading gives nullptr.
// Path is the name's bytes as the file system holds them; a name given as
// text is taken in the platform's file-name encoding.
std::unique_ptr<QIODevice> ReadSideFile(const QByteArray& Path, int64_t& FileTime, bool& IsFormFile,
                                        const TTextLimit& Limit = {}, TTextHeld* Held = nullptr);
inline std::unique_ptr<QIODevice> ReadSideFile(const QString& FileName, int64_t& FileTime, bool& IsFormFile,
                                               const TTextLimit& Limit = {}, TTextHeld* Held = nullptr) {
    return ReadSideFile(QFile::encodeName(FileName), FileTime, IsFormFile, Limit, Held);
}
