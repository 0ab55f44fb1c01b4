// Loading files into the viewer: drops, form files, load errors and the
// side-state panels.
#include "SideFile.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "files/RegularFile.h"
#include "streams/ComponentStream.h"
#include "ui/UiServices.h"
#include "widgets/DesktopServices.h"
#include "widgets/ScriptedUi.h"
#include "pipe_watchdog.h"
#include "viewer_util.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

class ViewerLoadTest : public ViewerFixture {
protected:

    // Drops the files at a point of the viewer's client area.
    static void Drop(TViewerForm& v, const QStringList& paths, QPoint at) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        // The drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &enter);
        QDropEvent ev(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &ev);
    }
    static QPoint OverList(TViewerForm& v, double fraction) {
        QWidget* vp = v.FListBox->viewport();
        return vp->mapTo(&v, QPoint(int(vp->width() * fraction), 5));
    }
    static QPoint OverHeader(TViewerForm& v, double fraction) {
        QWidget* vp = v.FListBox->viewport();
        const int x = vp->mapTo(&v, QPoint(int(vp->width() * fraction), 0)).x();
        return QPoint(x, v.Header->mapTo(&v, QPoint(0, 5)).y());
    }
    static QByteArray Text(TViewerForm& v, int side) {
        QIODevice* s = side == 1 ? v.FComparison->Stream1() : v.FComparison->Stream2();
        if (!s) return QByteArray();
        const qint64 pos = s->pos();
        s->seek(0);
        const QByteArray all = s->readAll();
        s->seek(pos);
        return all;
    }
};

cstream::TComponentObject SampleForm() {
    cstream::TComponentObject root;
    root.ClassName = "TForm1";
    root.Name = "Form1";
    root.Properties.push_back({"Caption", cstream::TStreamValue::String("Hello")});
    root.Properties.push_back({"Width", cstream::TStreamValue::Integer(320)});
    cstream::TComponentObject button;
    button.ClassName = "TButton";
    button.Name = "Button1";
    button.Properties.push_back({"Caption", cstream::TStreamValue::String("&OK")});
    root.Children.push_back(button);
    return root;
}

}  // namespace

TEST_F(ViewerLoadTest, DroppedFilesGoToTheSideUnderTheMouseThenTheOther) {
    ui::TScriptedUi scripted;
    const QString a = Write("a.txt", "alpha\r\n"), b = Write("b.txt", "beta\r\n"), c = Write("c.txt", "gamma\r\n");
    TViewerForm v;
    v.resize(640, 300);
    v.show();

    // Over the right half: the first file goes right, the second left, a
    // third is ignored.
    Drop(v, {a, b, c}, OverList(v, 0.75));
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(v.FSides[2].FileName, a);
    EXPECT_EQ(v.FSides[1].FileName, b);
    EXPECT_EQ(Text(v, 2), "alpha\r\n");
    EXPECT_EQ(Text(v, 1), "beta\r\n");

    // One file on the header's left half replaces only the left side; the
    // right side is read again from its own file.
    Write("a.txt", "alpha changed\r\n");
    Drop(v, {c}, OverHeader(v, 0.25));
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(v.FSides[1].FileName, c);
    EXPECT_EQ(v.FSides[2].FileName, a);
    EXPECT_EQ(Text(v, 1), "gamma\r\n");
    EXPECT_EQ(Text(v, 2), "alpha changed\r\n");

    // The divider offset moves the split over the list, not over the header.
    v.FDividerOffset = v.FListBox->viewport()->width() / 4;
    Drop(v, {a}, OverList(v, 0.6));
    EXPECT_EQ(CurrentSide, 1);
    Drop(v, {a}, OverHeader(v, 0.6));
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_TRUE(scripted.Messages.empty());
}

TEST_F(ViewerLoadTest, ModifiedSideAsksBeforeADropReplacesIt) {
    ui::TScriptedUi scripted;
    const QString a = Write("a.txt", "one\r\n"), b = Write("b.txt", "two\r\n");
    TViewerForm v;
    v.resize(640, 300);
    v.show();
    v.FSides[1].Modified = true;
    scripted.Answer = ui::TMsgResult::No;
    Drop(v, {a, b}, OverList(v, 0.25));
    ASSERT_EQ(scripted.Messages.size(), 1u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Lose modifications?"));
    EXPECT_TRUE(v.FSides[1].FileName.isEmpty());
    EXPECT_TRUE(v.FSides[2].FileName.isEmpty());
}

TEST_F(ViewerLoadTest, FormFilesAreConvertedToTextOthersCopied) {
    ui::TScriptedUi scripted;
    const cstream::TComponentObject form = SampleForm();
    const std::string resource = cstream::WriteComponentResource(form, "TFORM1");
    const QByteArray binary(resource.data(), qsizetype(resource.size()));
    const std::string text = cstream::ComponentToText(form);
    const QByteArray asText(text.data(), qsizetype(text.size()));
    ASSERT_TRUE(cstream::IsBinaryForm(resource));

    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray expected;
        bool formFile;
    } cases[] = {
        {"Form1.DFM", binary, asText, true},
        {"Unit1.~df", binary, asText, true},
        {"Plain.dfm", asText, asText, true},
        {"x.dfm.txt", binary, binary, false},
    };
    TViewerForm v;
    v.resize(640, 300);
    v.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.FSides[1].FileName = Write(c.name, c.bytes);
        v.ReloadFiles();
        EXPECT_EQ(v.FSides[1].IsFormFile, c.formFile);
        EXPECT_EQ(Text(v, 1), c.expected);
    }
    EXPECT_TRUE(scripted.Messages.empty());
}

TEST_F(ViewerLoadTest, UnloadableFileShowsItsErrorAndComparesAsEmpty) {
    const QByteArray truncated = QByteArray("TPF0\x06TForm1\x05", 12);
    // A file that is not there: the system's reason ("No such file or
    // directory"), as the system words it in this locale.
    const QString missing = QString::fromLocal8Bit(files::SystemReason(ENOENT));
    struct Case {
        const char* name;
        bool create;
        QByteArray bytes;
        QString shown;  // under the name
    } cases[] = {
        {"Bad.dfm", true, truncated, QStringLiteral("EReadError")},
        {"BadHeader.dfm", true, QByteArray("\xFF\x0A\x00\x01", 4), QStringLiteral("EInvalidImage")},
        {"Missing & gone.txt", false, {}, missing},
        {"R&D.txt", false, {}, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        const QString right = Write("right.txt", "kept\r\n");
        TViewerForm v;
        v.resize(640, 300);
        v.show();
        const QString path = c.create ? Write(c.name, c.bytes) : FDir.filePath(c.name);
        v.FSides[1].FileName = path;
        v.FSides[2].FileName = right;
        v.ReloadFiles();
        ASSERT_EQ(scripted.Messages.size(), 1u);
        EXPECT_EQ(scripted.Messages[0].Icon, ui::TMsgIcon::Error);
        EXPECT_EQ(scripted.Messages[0].Text,
                  QStringLiteral("Error loading ") + path + "\r\r" + c.shown);
        EXPECT_EQ(v.FComparison->Stream1(), nullptr);
        EXPECT_EQ(Text(v, 2), "kept\r\n");
        EXPECT_EQ(v.FListBox->Count(), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Only a regular file is loaded. A pipe, a device, a socket or a folder
// dropped on the viewer is refused before it is opened or read, at once,
// and the error box says why under the file's name; that side is compared
// as empty.
TEST_F(ViewerLoadTest, WhatIsNoRegularFileIsRefusedWithTheReason) {
    const QString pipe = FDir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = FDir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString loop = FDir.filePath(QStringLiteral("loop"));
    ASSERT_TRUE(QFile::link(loop + QStringLiteral("2"), loop));
    ASSERT_TRUE(QFile::link(loop, loop + QStringLiteral("2")));
    const QString toDevice = FDir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toDevice));
    const QString socketPath = FDir.filePath(QStringLiteral("socket"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QString path;
        QString reason;  // what the box shows under the name
    } cases[] = {
        {pipe, QStringLiteral("Not a regular file (named pipe)")},
        {QStringLiteral("/dev/zero"), QStringLiteral("Not a regular file (character device)")},
        {toDevice, QStringLiteral("Not a regular file (character device)")},
        {socketPath, QStringLiteral("Not a regular file (socket)")},
        // The system's own words: "Is a directory", "Too many levels of
        // symbolic links".
        {folder, QString::fromLocal8Bit(files::SystemReason(EISDIR))},
        {loop, QString::fromLocal8Bit(files::SystemReason(ELOOP))},
    };
    const QString right = Write("right.txt", "kept\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        // Should a device be read after all, the engine's line limit keeps
        // the harm small.
        v.FComparison->MaxLines = 40;
        {
            const TPipeWatchdog watchdog(pipe);
            Drop(v, {c.path, right}, OverList(v, 0.25));
            EXPECT_FALSE(watchdog.Fired()) << "the load waited for the pipe";
        }
        ASSERT_EQ(scripted.Messages.size(), 1u);
        EXPECT_EQ(scripted.Messages[0].Icon, ui::TMsgIcon::Error);
        EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Error loading ") + c.path + "\r\r" + c.reason);
        EXPECT_EQ(v.FComparison->Stream1(), nullptr);
        EXPECT_EQ(Text(v, 2), "kept\r\n");
        EXPECT_EQ(v.FListBox->Count(), 1);
    }
    ::close(sock);
}

// After the box, a refused side is an empty side: its header names no file,
// its panel shows no state, and a drop on the other side, which reads this
// side again, does not try the refused file once more.
TEST_F(ViewerLoadTest, RefusedSideIsShownEmptyAndNotReadAgain) {
    const QString pipe = FDir.filePath(QStringLiteral("pipe"));
    // Without the write permission the pipe has the read-only attribute.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0400), 0);
    const QString folder = FDir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString left = Write("left.txt", "left\r\n"), right = Write("right.txt", "kept\r\n");
    const QString other = Write("other.txt", "other\r\n");
    for (const QString& refused : {pipe, FDir.filePath(QStringLiteral("gone.txt")), folder}) {
        SCOPED_TRACE(refused.toStdString());
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        v.FSides[1].FileName = left;
        v.FSides[2].FileName = right;
        v.ReloadFiles();
        ASSERT_TRUE(scripted.Messages.empty());
        const TPipeWatchdog watchdog(pipe);
        Drop(v, {refused}, OverList(v, 0.25));
        ASSERT_EQ(scripted.Messages.size(), 1u);
        EXPECT_TRUE(scripted.Messages[0].Text.startsWith(QStringLiteral("Error loading ") + refused + "\r\r"));
        EXPECT_EQ(v.FSides[1].FileName, QString());
        EXPECT_EQ(v.Info1->text(), QString());
        EXPECT_TRUE(v.FSides[1].Editable);
        EXPECT_EQ(v.FComparison->Stream1(), nullptr);
        EXPECT_EQ(Text(v, 2), "kept\r\n");

        Drop(v, {other}, OverList(v, 0.75));
        EXPECT_EQ(scripted.Messages.size(), 1u);
        EXPECT_EQ(v.FSides[1].FileName, QString());
        EXPECT_EQ(v.Info1->text(), QString());
        EXPECT_EQ(v.FComparison->Stream1(), nullptr);
        EXPECT_EQ(Text(v, 2), "other\r\n");
        EXPECT_FALSE(watchdog.Fired());
    }
}

// A file that may not be read: the system's reason ("Permission denied").
TEST_F(ViewerLoadTest, FileWithoutReadPermissionShowsTheReason) {
    ui::TScriptedUi scripted;
    const QString locked = Write("locked.txt", "secret\r\n");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const QString denied = QString::fromLocal8Bit(files::SystemReason(EACCES));
    if (geteuid() != 0) {
        TViewerForm v;
        Show(v);
        v.FSides[1].FileName = locked;
        v.ReloadFiles();
        ASSERT_EQ(scripted.Messages.size(), 1u);
        EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Error loading ") + locked + "\r\r" + denied);
        EXPECT_EQ(v.FComparison->Stream1(), nullptr);
        return;
    }
    // Permission bits do not stop the superuser: the file is read by a
    // thread of its own whose file access is checked as nobody's.
    ASSERT_TRUE(QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ExeOther));
    QString shown;
    bool asNobody = false;
    std::thread reader([&] {
        setfsgid(65534);
        setfsuid(65534);
        asNobody = setfsuid(uid_t(-1)) == 65534;
        int64_t time = 0;
        bool form = false;
        try {
            ReadSideFile(locked, time, form);
            shown = QStringLiteral("(read)");
        } catch (const ESideFileError& e) {
            shown = e.Text();
        }
    });
    reader.join();
    if (!asNobody) GTEST_SKIP() << "the file access of a thread cannot be checked as another user's here";
    EXPECT_EQ(shown, denied);
}

// The desktop's own box shows the name as the file is called: no doubled
// ampersand, no markup taken for formatting.
TEST_F(ViewerLoadTest, TheDesktopErrorBoxShowsTheFileNameAsItIs) {
    ui::InstallDesktopServices();
    for (const char* name : {"R&D.txt", "R&D <b>bold</b>.txt"}) {
        SCOPED_TRACE(name);
        TViewerForm v;
        v.resize(640, 300);
        v.show();
        const QString path = FDir.filePath(QString::fromLatin1(name));
        v.FSides[1].FileName = path;
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        v.LoadSide(1);
        EXPECT_EQ(shown, QStringLiteral("Error loading ") + path + "\r\r" +
                             QString::fromLocal8Bit(files::SystemReason(ENOENT)));
        EXPECT_EQ(format, Qt::PlainText);
    }
    ui::SetDefaultServices(nullptr);
}

// The loaded stream holds the file's bytes exactly, whatever the file's size
// against the memory that large texts are read into.
TEST_F(ViewerLoadTest, FileIsLoadedByteForByteWhateverItsSize) {
    constexpr qint64 K = 1024;
    for (const qint64 size : {qint64(0), qint64(1), 256 * K - 1, 256 * K, 2048 * K - 1, 2048 * K, 2048 * K + 1,
                              5000 * K}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char("ab\r\n\0\x1a\xff"[(i * 7 + i / 13) % 7]);
        const QString path = Write("sized.txt", bytes);
        int64_t time = 0;
        bool form = true;
        const std::unique_ptr<QIODevice> stream = ReadSideFile(path, time, form);
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(form);
        EXPECT_FALSE(stream->isSequential());
        EXPECT_EQ(stream->size(), size);
        EXPECT_EQ(stream->readAll(), bytes);
        ASSERT_TRUE(stream->seek(size / 2));
        EXPECT_EQ(stream->read(3), bytes.mid(size / 2, 3));
    }
}

// A file whose bytes change while it is read (here one that another
// program keeps appending to) would give a text mixing two versions: it
// fails to load like a file that cannot be read, and that side is compared
// as empty.
TEST_F(ViewerLoadTest, FileThatChangesWhileReadFailsToLoad) {
    ui::TScriptedUi scripted;
    // Long lines, within the line limit: the whole file is read, which
    // takes a while.
    QByteArray text;
    const QByteArray line = QByteArray(2000, 'x') + "\r\n";
    for (int i = 0; i < 30000; ++i) text += line;
    const QString changing = Write("changing.txt", text);
    const QString right = Write("right.txt", "kept\r\n");
    const QByteArray name = QFile::encodeName(changing);
    std::atomic<bool> done{false}, started{false};
    std::thread writer([&] {
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND);
        if (fd < 0) return;
        while (!done) {
            (void)!::write(fd, "y", 1);
            started = true;
        }
        ::close(fd);
    });
    while (!started) std::this_thread::yield();
    TViewerForm v;
    Show(v);
    v.FSides[1].FileName = changing;
    v.FSides[2].FileName = right;
    v.ReloadFiles();
    done = true;
    writer.join();
    ASSERT_EQ(scripted.Messages.size(), 1u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Error loading ") + changing + "\r\rEReadError");
    EXPECT_EQ(v.FComparison->Stream1(), nullptr);
    EXPECT_EQ(Text(v, 2), "kept\r\n");
    EXPECT_EQ(v.FListBox->Count(), 1);
}

// Once loaded, a side is the viewer's own copy: rewriting, shortening or
// removing the file changes nothing shown, however many chunks the engine
// reads again; a reload takes the files as they are now.
TEST_F(ViewerLoadTest, FileChangedOrRemovedAfterLoadingLeavesTheTextAsLoaded) {
    ui::TScriptedUi scripted;
    QByteArray left, right;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = "  line " + QByteArray::number(i) + " of the text as it was loaded";
        left += line + "\r\n";
        right += (i % 1000 == 7 ? line + " changed" : line) + "\r\n";
    }
    ASSERT_GT(left.size(), 2 * TStreamCache::ChunkSize);  // chunks are read again while rows are read
    const QString leftName = Write("left.txt", left), rightName = Write("right.txt", right);
    TViewerForm v;
    Show(v);
    v.FSides[1].FileName = leftName;
    v.FSides[2].FileName = rightName;
    v.ReloadFiles();
    ASSERT_TRUE(scripted.Messages.empty());
    ASSERT_EQ(v.FComparison->Count(), 20000);

    Write("left.txt", "short\r\n");
    ASSERT_TRUE(QFile::remove(rightName));
    const QList<QByteArray> lines1 = left.split('\n'), lines2 = right.split('\n');
    for (int i = v.FComparison->Count() - 1; i >= 0; i -= 97) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QByteArray(v.FComparison->LineText1(i)) + "\r", lines1[i]);
        EXPECT_EQ(QByteArray(v.FComparison->LineText2(i)) + "\r", lines2[i]);
    }
    EXPECT_TRUE(scripted.Messages.empty());

    v.ReloadFiles();
    ASSERT_EQ(scripted.Messages.size(), 1u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Error loading ") + rightName + "\r\r" +
                                             QString::fromLocal8Bit(files::SystemReason(ENOENT)));
    EXPECT_EQ(Text(v, 1), "short\r\n");
    EXPECT_EQ(v.FComparison->Count(), 1);
}

TEST_F(ViewerLoadTest, SidePanelsShowReadOnlyBeforeModified) {
    ui::TScriptedUi scripted;
    const QString locked = Write("locked.txt", "a\r\nb\r\n");
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    const QString open = Write("open.txt", "a\r\nb\r\n");
    TViewerForm v;
    v.resize(640, 300);
    v.show();
    v.FSides[1].FileName = locked;
    v.FSides[2].FileName = open;
    v.ReloadFiles();
    EXPECT_TRUE(v.FSides[1].ReadOnly);
    EXPECT_FALSE(v.FSides[1].Editable);
    EXPECT_TRUE(v.FSides[2].Editable);

    // Marks that change each side; the high bit does not count.
    struct Case {
        uint8_t mark;
        bool left, right;
    } cases[] = {{0, false, false}, {2, true, false}, {3, true, false}, {7, true, false}, {130, true, false},
                 {1, false, true},  {4, false, true}, {8, false, true}, {5, false, false}, {6, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        v.FComparison->Results->Put(0, {0, 0, lkMatch, c.mark});
        v.UpdateModifiedStatus();
        EXPECT_EQ(v.FSides[1].Modified, c.left);
        EXPECT_EQ(v.FSides[2].Modified, c.right);
        EXPECT_EQ(v.Info1->text(), QStringLiteral("Read-only"));
        EXPECT_EQ(v.Info2->text(), c.right ? QStringLiteral("Modified") : QString());
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
