// Reading one side's file into the memory stream that the engine aligns:
// the viewer's whole path from a file name to a text, kept apart from the
// form so that it runs without a widget (the alignment benchmark loads its
// texts through it).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// A file that could not be opened, read or converted. ClassName names the
// failure the way the error box shows it ("EFOpenError", "EReadError",
// "EInvalidImage").
struct ESideFileError {
    QString ClassName;
};

// Reads FileName whole into a new memory stream, open for reading at its
// start; compiled form files (".dfm", ".~df") are converted to their text
// form. FileTime receives the last write time (ms since the epoch) once the
// file is open, IsFormFile whether the name is a form file's. A file that
// changes while it is read fails with "EReadError": its bytes would be a
// mix of two versions. Throws ESideFileError, or std::bad_alloc for a text
// that does not fit in memory.
std::unique_ptr<QIODevice> ReadSideFile(const QString& FileName, int64_t& FileTime, bool& IsFormFile);
