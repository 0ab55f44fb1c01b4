// Shared viewer procedures and the settings-file module beneath them.
#include "ViewerProcs.h"
#include "files/RegularFile.h"
#include "pipe_watchdog.h"
#include "settings/ProfileFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace {

TFontSpec Font(const char* name, int size, bool bold, bool italic, TColor color, int charset) {
    TFontSpec f;
    f.Name = QString::fromLatin1(name);
    f.Size = size;
    f.Bold = bold;
    f.Italic = italic;
    f.Color = color;
    f.Charset = charset;
    return f;
}

void ExpectFont(const TFontSpec& f, const TFontSpec& want) {
    EXPECT_EQ(f.Name, want.Name);
    EXPECT_EQ(f.Size, want.Size);
    EXPECT_EQ(f.Bold, want.Bold);
    EXPECT_EQ(f.Italic, want.Italic);
    EXPECT_EQ(f.Color, want.Color);
    EXPECT_EQ(f.Charset, want.Charset);
}

}  // namespace

// The cases show the expected form: name and size always, then style, colour and charset only up
// to the last one that is not default, with empty fields keeping their places. For example,
// charset 1 alone gives "Courier New;9;;;1", and RGBColor(0, 0, 255) is expected as "$FF0000", the
// TColor value in hexadecimal after a "$".
TEST(ViewerProcs, FontToStringWritesOnlyTheFieldsNeeded) {
    struct Case {
        TFontSpec font;
        const char* text;
    } cases[] = {
        {Font("Courier New", 9, false, false, 0, 0), "Courier New;9"},
        {Font("Courier New", 9, false, false, 0, 1), "Courier New;9;;;1"},
        {Font("Arial", 10, true, true, RGBColor(255, 0, 0), 0), "Arial;10;BI;$00FF"},
        {Font("Arial", 10, false, false, RGBColor(255, 0, 0), 204), "Arial;10;;$00FF;204"},
        {Font("Arial", 10, false, true, 0, 0), "Arial;10;I"},
        {Font("Arial", 12, false, false, RGBColor(0, 0, 255), 0), "Arial;12;;$FF0000"},
    };
    // The case text is streamed into the failure message so the failing row is named.
    for (const Case& c : cases) EXPECT_EQ(FontToString(c.font), QString::fromLatin1(c.text)) << c.text;
}

TEST(ViewerProcs, StringToFontAppliesFieldsUntilOneCannotBeRead) {
    const TFontSpec start = Font("Start", 12, true, true, RGBColor(0, 128, 0), 1);
    struct Case {
        const char* text;
        TFontSpec want;
    } cases[] = {
        {"Courier New;9", Font("Courier New", 9, false, false, 0, 0)},
        {"Arial", Font("Arial", 8, false, false, 0, 0)},
        {"Arial;x;B", Font("Arial", 12, true, true, RGBColor(0, 128, 0), 1)},
        {"Arial;10;ib", Font("Arial", 10, false, false, 0, 0)},
        {"Arial;10;xBy;$00FF;204", Font("Arial", 10, true, false, RGBColor(255, 0, 0), 204)},
        {"Arial;10;;255", Font("Arial", 10, false, false, 255, 0)},
        {"Arial;10;I;green;5", Font("Arial", 10, false, true, RGBColor(0, 128, 0), 1)},
        {";14", Font("Start", 14, false, false, 0, 0)},
        {"A name far longer than thirty-one characters;9",
         Font("A name far longer than thirty-one characters", 9, false, false, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh copy of start for each case, because StringToFont changes only the fields it
        // gets to and each expectation relies on what is left.
        TFontSpec f = start;
        StringToFont(QString::fromLatin1(c.text), f);
        ExpectFont(f, c.want);
    }
}

// Each text is already in the form FontToString writes, so reading and writing must give it back
// byte for byte; the long name checks that names are not cut short.
TEST(ViewerProcs, FontStringsSurviveARoundTrip) {
    for (const char* text : {"Courier New;9", "Arial;10;BI;$00FF", "Arial;10;;$00FF;204", "Courier New;9;;;1",
                             "Noto Sans Mono CJK JP Semi-Condensed Bold;9"}) {
        TFontSpec f;
        StringToFont(QString::fromLatin1(text), f);
        EXPECT_EQ(FontToString(f), QString::fromLatin1(text));
    }
}

// Nine points at 96 per 72 gives MulDiv(9, 96, 72) = 12: Height returns it negated, and ToQFont
// uses the positive value as a pixel size.
TEST(ViewerProcs, ItemHeightOfCourierNine) {
    TFontSpec f;
    StringToFont(QStringLiteral("Courier New;9"), f);
    EXPECT_EQ(f.Height(), -12);
    EXPECT_EQ(f.ToQFont().pixelSize(), 12);
}

// Sizes past 750 either way are held to plus or minus 750, and "$C0000000" reads as a negative
// int. 750 * 96 / 72 = 1000 keeps Height within 1000.
TEST(ViewerProcs, StringToFontHoldsTheSizeToWhatAFontCanBe) {
    struct Case {
        const char* text;
        int size;
    } cases[] = {
        {"Arial;1610612736", 750},  {"Arial;-1610612736", -750}, {"Arial;2147483647", 750},
        {"Arial;-2147483648", -750}, {"Arial;$C0000000", -750},   {"Arial;751", 750},
        {"Arial;750", 750},          {"Arial;72", 72},            {"Arial;-12", -12},
        {"Arial;0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TFontSpec f;
        StringToFont(QString::fromLatin1(c.text), f);
        EXPECT_EQ(f.Size, c.size);
        EXPECT_LE(std::abs(f.Height()), 1000);
        // Height must be exactly the negated MulDiv of the held size: 72 gives -96, and 0 gives 0.
        EXPECT_EQ(f.Height(), -MulDiv(c.size, 96, 72));
    }
}

// "Maximize" in any letter case maximizes. Empty text leaves the window as it was. Other text sets
// all four values, read left to right as integers, with each one that cannot be read set to zero.
// So "Maximized" gives an empty rectangle, and "100 50" keeps x and y but zeroes the size.
TEST(ViewerProcs, RestoreWindowPosReadsFourNumbersOrMaximize) {
    struct Case {
        const char* text;
        bool maximized;
        QRect geometry;
    } cases[] = {
        {"100 50 615 200", false, QRect(100, 50, 615, 200)},
        {"-8 -8 1040 784", false, QRect(-8, -8, 1040, 784)},
        {"Maximize", true, QRect(1, 2, 300, 200)},
        {"maximize", true, QRect(1, 2, 300, 200)},
        {"MAXIMIZE", true, QRect(1, 2, 300, 200)},
        {"Maximized", false, QRect(0, 0, 0, 0)},
        {"100 50", false, QRect(100, 50, 0, 0)},
        {"  7   9 400 x", false, QRect(7, 9, 400, 0)},
        {"", false, QRect(1, 2, 300, 200)},
        // Numbers beyond what a window can be are held to the platform's range.
        {"99999999999 0 2000000000 -5", false, QRect(32767, 0, 32767, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new widget at (1, 2, 300, 200), so cases that leave the geometry alone
        // can be told from those that set it.
        QWidget w;
        w.setGeometry(1, 2, 300, 200);
        w.move(1, 2);
        RestoreWindowPos(&w, QString::fromLatin1(c.text));
        EXPECT_EQ(w.isMaximized(), c.maximized);
        // Geometry is checked only when the window is not maximized, since a maximized size
        // depends on the screen.
        if (!c.maximized) { EXPECT_EQ(QRect(w.x(), w.y(), w.width(), w.height()), c.geometry); }
    }
}

// The numbers are x, y, width and height separated by single spaces, the order RestoreWindowPos
// reads. A maximized window writes the word instead, so its normal geometry is not kept.
TEST(ViewerProcs, WindowPosToStringWritesWhatRestoreReads) {
    QWidget w;
    w.move(100, 50);
    w.resize(615, 200);
    EXPECT_EQ(WindowPosToString(&w), QStringLiteral("100 50 615 200"));
    QWidget back;
    RestoreWindowPos(&back, WindowPosToString(&w));
    EXPECT_EQ(QRect(back.x(), back.y(), back.width(), back.height()), QRect(100, 50, 615, 200));
    w.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(WindowPosToString(&w), QStringLiteral("Maximize"));
}

// Every ampersand is doubled, so "&a&&" becomes "&&a&&&&" and no character turns into a Qt
// mnemonic.
TEST(ViewerProcs, DoubleAmpersandsAndMinimizeName) {
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("R&D.txt")), QStringLiteral("R&&D.txt"));
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("&a&&")), QStringLiteral("&&a&&&&"));

    // A path that fits the width comes back whole. A narrower width replaces leading folders with
    // "..." after the root slash. At one pixel only ".../" and the file name remain, even though
    // that is still wider than the limit.
    QFontMetrics fm(QApplication::font());
    const QString path = QStringLiteral("/home/someone/projects/compare/sources/unit.pas");
    EXPECT_EQ(MinimizeName(path, fm, 10000), path);
    // The limit is measured with the same metrics as the expected short form, so the case holds
    // whatever the application font is.
    const QString shortName = MinimizeName(path, fm, fm.horizontalAdvance(QStringLiteral("/.../sources/unit.pas")));
    EXPECT_EQ(shortName, QStringLiteral("/.../sources/unit.pas"));
    EXPECT_EQ(MinimizeName(path, fm, 1), QStringLiteral(".../unit.pas"));
}

// CR LF follows every line, including the last and empty ones; an empty list leaves empty text on
// the clipboard.
TEST(ViewerProcs, LinesToClipboardEndsEveryLineWithCrLf) {
    LinesToClipboard({});
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
    LinesToClipboard({QStringLiteral("abc")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc\r\n"));
    LinesToClipboard({QStringLiteral("a"), QString(), QStringLiteral("b")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\r\n\r\nb\r\n"));
}

TEST(ViewerProcs, WindowsVersionIsThatOfAnUnlistedSystem) {
    // Clearing the variable first means the expected value must come from the detection call, not
    // from an earlier run.
    WindowsVersion = 0;
    DetectWindowsVersion();
    EXPECT_EQ(WindowsVersion, 3);
}

// Decimal, "$" hex and "0x"/"0X" hex are read. Hex is taken as 32 bits, so "$FFFFFFFF" is -1,
// while decimal past int range and hex past 32 bits fail. Leading spaces pass, but trailing spaces
// or a bare prefix fail.
TEST(ViewerProfile, IntegersInDecimalDollarAndZeroXForms) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},       {"-7", true, -7},         {"$FF0000", true, 0xFF0000},
        {"0x00FF00", true, 0xFF00}, {"0X1f", true, 31},   {"$FFFFFFFF", true, -1},
        {"  12", true, 12},     {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"$100000000", false, 0}, {"green", false, 0},
        {"", false, 0},         {"12 ", false, 0},        {"$", false, 0},  {"0x", false, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(ParseProfileInteger(QString::fromLatin1(c.text), v), c.ok) << c.text;
        // The value is checked only on success; what a failed parse leaves in v is not part of the
        // contract.
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
}

// Section and key names match ignoring case. Spaces around a value are dropped, and one pair of
// enclosing double quotes is removed while the spaces inside it stay. A line that starts with ";"
// is a comment, so ";Hidden" finds nothing. ReadInteger falls back to its default when the stored
// text is not a number.
TEST(ViewerProfile, ReadsRawValuesWithoutRegardToCase) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.INI"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; a comment\r\n[Quenby Viewer]\r\n  Font = Courier New;9 \r\nquoted=\"a b \"\r\n"
            ";Hidden=1\r\n[Other]\r\nFont=Arial\r\n");
    f.close();
    TProfileFile ini = TProfileFile::AtPath(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("quenby viewer"), QStringLiteral("FONT"), QString()),
              QStringLiteral("Courier New;9"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Quenby Viewer"), QStringLiteral("Quoted"), QString()),
              QStringLiteral("a b "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Quenby Viewer"), QStringLiteral(";Hidden"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Font"), QString()), QStringLiteral("Arial"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("Font"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Font"), 5), 5);
}

// Writes match names ignoring case. So "a"/"X" replaces x=1 and keeps the file's own spelling. A
// new key goes after the section's last key, before its blank line. A new section is added after a
// blank line, and "\n" line ends are kept.
TEST(ViewerProfile, WritingKeepsEveryOtherLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.INI"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    f.close();
    {
        // The object is scoped so it is gone before the file is read back.
        TProfileFile ini = TProfileFile::AtPath(path);
        ini.WriteInteger(QStringLiteral("a"), QStringLiteral("X"), 5);
        ini.WriteBool(QStringLiteral("A"), QStringLiteral("z"), true);
        ini.WriteString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("v;1"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("; keep me\n[A]\nx=5\nz=1\n\n[B]\ny=2\n\n[C]\nw=v;1\n"));
}

// A settings file that is there but cannot be read reads as defaults and is
// never rewritten: the rewrite would keep only the key being written.
TEST(ViewerProfile, AFileThatCannotBeReadIsNotRewritten) {
    QTemporaryDir dir;
    // The folder is left open to others for lookup, so the other user can reach the file even
    // though it cannot read it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("T.INI"));
    const QByteArray text("[A]\nx=1\n\n[B]\ny=2\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // With no permission bits at all, opening the file fails for anyone but root.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Root reads every file: the file is opened as another user would open it.
    const bool root = geteuid() == 0;
    // setfsuid changes only the id used for file access checks, so the rest of the process keeps
    // running as root.
    if (root) setfsuid(65534);
    TProfileFile ini = TProfileFile::AtPath(path);
    // Switched back right after the load, so the permission changes and reads that follow run with
    // root's access again.
    if (root) setfsuid(0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("x"), 7), 7);
    // The write must throw rather than replace the file with a rewrite made from the failed read.
    EXPECT_THROW(ini.WriteInteger(QStringLiteral("A"), QStringLiteral("x"), 5), std::runtime_error);
    // Owner read and write come back so the test can read the file and load it again.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);

    // Once readable, the same file is rewritten keeping its other lines.
    TProfileFile again = TProfileFile::AtPath(path);
    again.WriteInteger(QStringLiteral("A"), QStringLiteral("x"), 5);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[A]\nx=5\n\n[B]\ny=2\n"));
}

// A settings file that is no regular file (a pipe, a device, a folder, a
// link loop) reads at once as every default, and is never written over: the
// write fails and says why.
TEST(ViewerProfile, ASettingsFileThatIsNoRegularFileGivesDefaultsAndStays) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.INI"));
    // Each name below leads to something other than a regular file, and each fails to load in its
    // own way.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A device node of the test's own (the device /dev/null is), never a
    // link to the machine's: a write that went through would replace the
    // file a link leads to.
    const QString device = dir.filePath(QStringLiteral("device.INI"));
    // mknod usually needs privilege, so failure here is allowed and that case is skipped.
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString folder = dir.filePath(QStringLiteral("folder.INI"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString loop = dir.filePath(QStringLiteral("loop.INI"));
    // The two links point at each other, so opening either one fails with ELOOP.
    ASSERT_TRUE(QFile::link(loop + QStringLiteral("2"), loop));
    ASSERT_TRUE(QFile::link(loop, loop + QStringLiteral("2")));
    struct Case {
        QString path;
        QString reason;
        mode_t kind;  // of what the name leads to, before and after
    } cases[] = {
        {pipe, QStringLiteral("Not a regular file (named pipe)"), S_IFIFO},
        {device, QStringLiteral("Not a regular file (character device)"), S_IFCHR},
        {folder, QString::fromLocal8Bit(files::SystemReason(EISDIR)), S_IFDIR},
        {loop, QString::fromLocal8Bit(files::SystemReason(ELOOP)), S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.path == device && !haveDevice) continue;  // no device nodes may be made here
        // The object is held in an optional so it can be built inside the watchdog's scope and
        // still be used after it.
        std::optional<TProfileFile> ini;
        {
            // Opening a FIFO for reading blocks until a writer comes, so the watchdog on the pipe
            // reports through Fired if the load waited.
            const TPipeWatchdog watchdog(pipe);
            ini = TProfileFile::AtPath(c.path);
            EXPECT_FALSE(watchdog.Fired()) << "reading the settings waited for the pipe";
        }
        // No file gave any values, so the default comes back.
        EXPECT_EQ(ini->ReadInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("MissingStyle"), 2), 2);
        try {
            ini->WriteInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("MissingStyle"), 1);
            ADD_FAILURE() << "written over";
        } catch (const std::runtime_error& e) {
            // The message gives the path and the reason. For the pipe and the device the reason
            // names the kind; for the folder and the loop it is the system's text for the errno.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Cannot write " + c.path + ": the file is there but could not be read: " + c.reason);
        }
        struct stat st {};
        // lstat, not stat, so the loop is seen as a link and not followed; the kind check proves
        // nothing was put in its place.
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    }
}

// Whatever the writer writes, the reader gives back whole: a value as long
// as a rules string of a hundred weights, padding and quotes at its ends,
// and 8-bit bytes such as A0 and 85 that end UTF-8's "à" and "Å".
TEST(ViewerProfile, WrittenValuesAreReadBackWhole) {
    struct Case {
        const char* what;
        QString value;
    } cases[] = {
        {"long", QStringLiteral("t4;s3840A00;mE") + QStringLiteral(";w5/procedure_name_94").repeated(200)},
        {"padding", QStringLiteral(" \t a b \t ")},
        {"trailing CR", QStringLiteral("a\rb\r")},
        {"double quotes", QStringLiteral("\"x\"")},
        {"single quotes", QStringLiteral("'x'")},
        {"one quote", QStringLiteral("\"")},
        {"8-bit ends", QString::fromLatin1("\xA0w5/\xC3\xA0;w5/\xC3\x85")},
        {"separators", QStringLiteral("a=b;c [d] ;e")},
        {"empty", QString()},
    };
    // Every value is tried under both line ends, so a value ending in CR must come through even
    // where lines end in CR LF.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("T.INI"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with one key, so "k0" tests replacing a key and "new" tests adding one.
        f.write(QByteArray("[S]") + lineEnd + "k0=x" + lineEnd);
        f.close();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TProfileFile ini = TProfileFile::AtPath(path);
            for (const char* key : {"k0", "new"}) {  // a key replaced and one added
                ini.WriteString(QStringLiteral("S"), QString::fromLatin1(key), c.value);
                // Each value is read back through a fresh object, so what is checked is the bytes
                // on disk, not a copy in memory.
                EXPECT_EQ(TProfileFile::AtPath(path).ReadString(QStringLiteral("S"), QString::fromLatin1(key),
                                                                QStringLiteral("<none>")),
                          c.value);
            }
            // A value written into a section that did not exist must come back whole as well.
            ini.WriteString(QStringLiteral("New Section"), QStringLiteral("k"), c.value);
            EXPECT_EQ(TProfileFile::AtPath(path).ReadString(QStringLiteral("New Section"), QStringLiteral("k"),
                                                            QStringLiteral("<none>")),
                      c.value);
        }
    }
}

// What no line of the 8-bit file can hold is refused, the file unchanged.
TEST(ViewerProfile, WhatNoLineCanHoldIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.INI"));
    const QByteArray text("[S]\nk=1\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Each case would make a line that cannot be written or would read back differently: a line
    // break in the value, a character beyond 8 bits, "=" in a key, a key that starts with ";", or
    // "]" in a section name.
    struct Case {
        QString section, key, value;
    } cases[] = {
        {QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\nb")},
        {QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\nb")},
        {QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("\u0416")},
        {QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("1")},
        {QStringLiteral("S"), QStringLiteral(";k"), QStringLiteral("1")},
        {QStringLiteral("T]"), QStringLiteral("k"), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.section + u'/' + c.key + u'=' + c.value).toStdString());
        // A fresh object for each case, so a refused write cannot leave state for the next one.
        TProfileFile ini = TProfileFile::AtPath(path);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::runtime_error);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is compared byte for byte after each refusal.
        EXPECT_EQ(f.readAll(), text);
        f.close();
    }
}

// Sets environment variables for one scope; they come back after.
class EnvScope {
public:
    // Each variable's state is saved before it changes. A null QByteArray unsets the variable,
    // while an empty one sets it to empty.
    EnvScope(std::initializer_list<std::pair<const char*, QByteArray>> vars) {
        for (const auto& [name, value] : vars) {
            // qEnvironmentVariableIsSet is kept apart from qgetenv because qgetenv gives the same
            // empty result for an unset variable as for an empty one.
            FSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~EnvScope() {
        for (const Saved& s : FSaved)
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
    }

private:
    // name points at the caller's text, so it must outlive the scope, as string literals do.
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> FSaved;
};

// Without a file of their own, users read the machine-wide one: the first
// found in the folders $XDG_CONFIG_DIRS names, relative ones passed over.
// The first write keeps every section read from it.
TEST(ViewerProfile, FirstWriteStartsFromTheMachineWideFile) {
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home")), first = dir.filePath(QStringLiteral("first")),
                  second = dir.filePath(QStringLiteral("second"));
    // At first only the second absolute folder holds the machine-wide file.
    const QString machine = QDir(second).filePath(QStringLiteral("QUENBY.INI"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    QFile f(machine);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Rules]\r\nDefault=t8;w5/x\r\n[Viewer Window]\r\nReportStyle=3\r\n");
    f.close();
    // The relative entry "second" comes first, then the two absolute folders. The home folder is
    // not created here.
    const EnvScope env{{"XDG_CONFIG_HOME", home.toLocal8Bit()},
                       {"XDG_CONFIG_DIRS", ("second:" + first + u':' + second).toLocal8Bit()}};
    // Run where the relative entry "second" would find the file.
    struct Cwd {
        // The working folder is put back when the scope ends, even if an ASSERT returns early.
        const QString saved = QDir::currentPath();
        ~Cwd() { QDir::setCurrent(saved); }
    } cwd;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    // The relative entry would resolve to the file from this working folder, but the absolute
    // later entry is returned.
    EXPECT_EQ(ProfileReadPath(QStringLiteral("QUENBY.INI")), machine);
    {
        // Built from a bare name, so reading goes through the folder search and writing goes to
        // the user's folder.
        TProfileFile ini(QStringLiteral("QUENBY.INI"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Viewer Window"), QStringLiteral("ReportStyle"), 0), 3);
        ini.WriteString(QStringLiteral("Quenby Viewer"), QStringLiteral("Font"), QStringLiteral("Arial;10"));
    }
    const QString user = QDir(home).filePath(QStringLiteral("QUENBY.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray machineText = f.readAll();
    f.close();
    QFile u(user);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // The user file is the machine text unchanged, then a blank line and the new section, with CR
    // LF taken from the machine file.
    EXPECT_EQ(u.readAll(), machineText + "\r\n[Quenby Viewer]\r\nFont=Arial;10\r\n");
    // Once written, the user's own file comes before any machine-wide one.
    EXPECT_EQ(ProfileReadPath(QStringLiteral("QUENBY.INI")), user);

    // An earlier folder's file comes first; without the variable, /etc/xdg.
    ASSERT_TRUE(QFile::remove(user));
    ASSERT_TRUE(QFile::copy(machine, QDir(first).filePath(QStringLiteral("QUENBY.INI"))));
    EXPECT_EQ(ProfileReadPath(QStringLiteral("QUENBY.INI")), QDir(first).filePath(QStringLiteral("QUENBY.INI")));
    // A null value unsets the variable. The search then looks only at /etc/xdg, and when nothing
    // is there the user path comes back even though no file exists at it.
    const EnvScope unset{{"XDG_CONFIG_DIRS", QByteArray()}};
    EXPECT_EQ(ProfileReadPath(QStringLiteral("QUENBY.INI")),
              QFile::exists(QStringLiteral("/etc/xdg/QUENBY.INI")) ? QStringLiteral("/etc/xdg/QUENBY.INI") : user);
}

TEST(ViewerProfile, BareNamesLiveInTheUserConfigFolder) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // A bare name goes under XDG_CONFIG_HOME.
    EXPECT_EQ(ProfileFilePath(QStringLiteral("QUENBY.INI")), dir.filePath(QStringLiteral("QUENBY.INI")));
    // The override folder comes before XDG_CONFIG_HOME for both reading and writing.
    SetProfileFolderOverride(dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(ProfileReadPath(QStringLiteral("QUENBY.INI")), dir.filePath(QStringLiteral("sub/QUENBY.INI")));
    {
        TProfileFile ini(QStringLiteral("QUENBY.INI"));
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    }
    // The test never makes "sub", so the write itself must create the folder.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub/QUENBY.INI"))));
    // Override and variable are restored by hand. Only EXPECT checks come before, so these lines
    // always run.
    SetProfileFolderOverride(QString());
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}
