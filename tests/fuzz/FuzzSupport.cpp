/*
 * Sets up what the fuzz targets share: a headless application, a private temporary folder for
 * input files, and aborting reports of failed properties. LLVMFuzzerInitialize must run before the
 * first FuzzFolder call, because the folder's path is fixed at that first call and falls back to
 * the system temporary folder when no folder exists yet.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* Folder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own copy of the arguments, so that it removes none of
    // libFuzzer's.
    static int Argc = 1;
    static char Name[] = "tavrel_fuzz";
    static char* Argv[] = {Name, nullptr};
    new QApplication(Argc, Argv);
    Folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tavrel-fuzz-XXXXXX"));
    // The folder and its files go at normal exit; an abort from FuzzFault skips atexit handlers
    // and leaves them behind.
    std::atexit([] { delete Folder; });
    return 0;
}

const QString& FuzzFolder() {
    static const QString Path = Folder ? Folder->path() : QDir::tempPath();
    return Path;
}

QString WriteFuzzFile(const QString& Name, const uint8_t* Data, size_t Size) {
    const QString Path = QDir(FuzzFolder()).filePath(Name);
    QFile F(Path);
    // A failed open or a short write ends the run, so a target never reads a partial input.
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        F.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size))
        FuzzFault("cannot write " + Path.toStdString());
    return Path;
}

void FuzzFault(const std::string& What) {
    std::fprintf(stderr, "fuzz property failed: %s\n", What.c_str());
    std::abort();
}

void FuzzExpectEqual(const std::string& What, const std::string& Expected, const std::string& Got) {
    if (Expected == Got) return;
    auto Escaped = [](const std::string& S) {
        std::string E;
        for (const unsigned char C : S) {
            // A backslash is escaped too, so a literal "\x41" in the text cannot be mistaken for
            // an escaped byte.
            if (C >= 0x20 && C < 0x7F && C != '\\') {
                E += char(C);
            } else {
                char Buf[8];
                std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
                E += Buf;
                // The line break stays after its escape to keep multi-line texts readable: "a\nb"
                // shows as "a\x0A" with "b" on the next line.
                if (C == '\n') E += '\n';
            }
        }
        return E;
    };
    std::fprintf(stderr, "expected:\n%s\ngot:\n%s\n", Escaped(Expected).c_str(), Escaped(Got).c_str());
    FuzzFault(What);
}
