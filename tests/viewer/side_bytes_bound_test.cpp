// The bytes the viewer holds of a side are bounded, whatever the file's
// shape: a file of no line ends (a disk image) is read only as far as the
// bound, counts as past the line limit with the engine's warning, and is
// read under the synchronisation window, whose close is acted on.
#include "SideFile.h"
#include "SyncProgressWindow.h"
#include "TextComparison.h"
#include "ViewerForm.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <climits>
#include <string>

namespace {

class ViewerSideBytesTest : public ViewerFixture {
protected:
    // A file of Size bytes that holds no data: all NULs, as an image is.
    QString Sparse(const QString& name, int64_t size) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    // A compiled form file of Size bytes.
    QString Form(const QString& name, int64_t size) {
        const QString path = Sparse(name, size);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("TPF0");
        return path;
    }
};

}  // namespace

// Under a limit of bytes, a text is cut short only where the lines the
// limit asks for do not fit in them, and then holds whole chunks within the
// bound, each line of them as the whole text reads it.
TEST_F(ViewerSideBytesTest, TextIsCutShortOnlyWhereItsLinesPassTheBytes) {
    const int64_t bound = int64_t(1) << 20;
    QByteArray shortLines, longLines;
    for (int i = 0; i < 60000; ++i) shortLines += "line " + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < 400; ++i) longLines += QByteArray(5000, char('a' + i % 26)) + "\r\n";
    struct Case {
        const char* name;
        QString path;
        int lines;
        bool cutShort;
        int held;  // lines held when cut short
    } cases[] = {
        {"short lines past the line limit", Write(QStringLiteral("short.txt"), shortLines), 3000, false, 0},
        {"long lines past the bytes", Write(QStringLiteral("long.txt"), longLines), 300, true, 195},
        {"no line ends", Sparse(QStringLiteral("image.img"), int64_t(8) << 20), 300, true, 5},
        {"no line ends within the bytes", Sparse(QStringLiteral("small.img"), 900000), 300, false, 0},
        {"compiled form past the bytes", Form(QStringLiteral("big.dfm"), int64_t(2) << 20), 300, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRulesObject rules;
        int64_t time = 0;
        bool form = false;
        TTextHeld held;
        const TTextLimit limit{&rules, c.lines, 0, bound, {}};
        const std::unique_ptr<QIODevice> text = ReadSideFile(c.path, time, form, limit, &held);
        ASSERT_NE(text, nullptr);
        EXPECT_LE(text->size(), bound);
        EXPECT_EQ(held.CutShort, c.cutShort);
        if (c.cutShort) {
            EXPECT_EQ(held.Lines, c.held);
            // Whole chunks: the lines held and no piece of another.
            TStreamCache reader;
            reader.Rules = &rules;
            reader.SetStream(text.get());
            int n = 0;
            while (reader.NextLine() >= 0) ++n;
            EXPECT_EQ(n, c.held);
        }
    }
}

// A file of no line ends far larger than the bound, dropped with a file of
// 3,000 lines on either side: the side holds no more than the bound, and
// the engine's warning comes once, the rows stopping where the lines held
// can settle them.
TEST_F(ViewerSideBytesTest, FileOfNoLineEndsPastTheBytesWarnsAsPastTheLimit) {
    const QString image = Sparse(QStringLiteral("disk.img"), int64_t(1) << 30);
    const QString lines = Write(QStringLiteral("lines.txt"), NumberedLines(3000, "  line "));
    for (const bool imageFirst : {true, false}) {
        for (const int tolerance : {500, 10}) {
            SCOPED_TRACE(std::string(imageFirst ? "image left" : "image right") + ", tolerance " +
                         std::to_string(tolerance));
            ui::TScriptedUi scripted;
            TViewerForm v;
            Show(v);
            v.FComparison->Rules->SetTolerance(tolerance);
            v.FSides[1].FileName = imageFirst ? image : lines;
            v.FSides[2].FileName = imageFirst ? lines : image;
            v.ReloadFiles();
            ASSERT_EQ(scripted.Messages.size(), 1u);
            EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Too many lines!"));
            EXPECT_EQ(scripted.Messages[0].Icon, ui::TMsgIcon::Warning);
            QIODevice* held = imageFirst ? v.FComparison->Stream1() : v.FComparison->Stream2();
            ASSERT_NE(held, nullptr);
            EXPECT_LE(held->size(), MaxSideBytes);
            const int pieces = int(MaxSideBytes / TStreamCache::ChunkSize);
            const int reach = SearchReach(*v.FComparison->Rules);
            EXPECT_EQ(v.FComparison->Count(), std::max(0, pieces - reach));
            EXPECT_FALSE(v.FResultComplete);
            // The rows, none perhaps, say why they stop.
            EXPECT_EQ(v.Summary->text(), QStringLiteral("Too many lines!"));
        }
    }
}

// A weight below 1 gives runs no bounded length, so no read settles a line
// for certain: a side cut short at the bytes then shows the rows of the
// lines held, up to the line limit, rather than none.
TEST_F(ViewerSideBytesTest, RunsOfNoBoundedLengthShowTheRowsOfTheLinesHeld) {
    QByteArray block;
    for (int i = 0; i < 10000; ++i) block += "line " + QByteArray::number(i) + "\r\n";
    const QByteArray shortLines = block.repeated(int(MaxSideBytes / block.size()) + 1);
    const QString big = Write(QStringLiteral("big.txt"), shortLines);
    const QString lines = Write(QStringLiteral("lines.txt"), NumberedLines(3000, "  line "));
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    v.FComparison->Rules->Weights = {{"zzz", 0}};
    ASSERT_EQ(SearchReach(*v.FComparison->Rules), INT_MAX);
    v.FSides[1].FileName = big;
    v.FSides[2].FileName = lines;
    v.ReloadFiles();
    ASSERT_EQ(scripted.Messages.size(), 1u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Too many lines!"));
    EXPECT_EQ(v.FComparison->Count(), v.FComparison->MaxLines);
    EXPECT_EQ(v.Summary->text(), QStringLiteral("Too many lines!"));
}

// The window shows while a large side is read, and closing the viewer
// then stops the reading: nothing is held or aligned, and the viewer
// closes once the reading has stopped.
TEST_F(ViewerSideBytesTest, ReadingShowsTheProgressWindowAndStopsOnClose) {
    const QString image = Sparse(QStringLiteral("disk.img"), int64_t(1) << 30);
    const QString lines = Write(QStringLiteral("lines.txt"), NumberedLines(3000, "  line "));
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    v.FSides[1].FileName = image;
    v.FSides[2].FileName = lines;
    bool shownWhileReading = false;
    QTimer::singleShot(0, &v, [&] {
        shownWhileReading = SyncProgress->isVisible() && v.FComparison->Stream1() == nullptr;
        v.close();
    });
    v.ReloadFiles();
    QApplication::processEvents();
    EXPECT_TRUE(shownWhileReading);
    EXPECT_EQ(v.FComparison->Stream1(), nullptr);
    EXPECT_EQ(v.FComparison->Count(), 0);
    EXPECT_TRUE(scripted.Messages.empty());
    EXPECT_FALSE(SyncProgress->isVisible());
    EXPECT_FALSE(v.isVisible());
}
