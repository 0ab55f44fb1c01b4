// Texts beyond ASCII in the viewer: UTF-8 files align as their bytes do and
// show every character as written, columns after a tab lined up whatever
// bytes the characters before it take; the clipboard holds what the rows
// show. A single-byte character set shows every byte as one character.
#include "CopyDialog.h"
#include "ViewerForm.h"
#include "charset_scope.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>

#include <tuple>

namespace {

using ViewerCharacterSetTest = ViewerFixture;

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }

// Accented, Cyrillic, Greek and Far Eastern text, a tab after each, and a
// byte that is not UTF-8 ("caf" and a Latin-1 e acute).
const QByteArray Left = "same line\r\n"
                        "\xC3\xA9t\xC3\xA9\tX\r\n"
                        "\xD0\xB6\xD1\x83\xD0\xBA\tX\r\n"
                        "\xCE\xB1\xCE\xB2\tX\r\n"
                        "\xE6\x97\xA5\xE6\x9C\xAC\tX\r\n"
                        "caf\xE9\tX\r\n"
                        "end\r\n";
const QByteArray Right = "same line\r\n"
                         "\xC3\xA8t\xC3\xA8\tX\r\n"
                         "\xD0\xB6\xD1\x83\xD0\xBA\tX\r\n"
                         "added\r\n"
                         "\xCE\xB1\xCE\xB2\tX\r\n"
                         "\xE6\x97\xA5\xE6\x9C\xAC\tY\r\n"
                         "caf\xE9\tX\r\n"
                         "end\r\n";

std::string Joined(const TSegments& s) { return s.Seg[0] + s.Seg[1] + s.Seg[2] + s.Seg[3] + s.Seg[4]; }

QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

std::vector<std::tuple<int, int, int>> Results(TViewerForm& v) {
    std::vector<std::tuple<int, int, int>> r;
    for (int i = 0; i < v.FComparison->Count(); ++i)
        r.emplace_back(v.FComparison->LineNumber1(i), v.FComparison->LineNumber2(i), int(v.FComparison->LineKind(i)));
    return r;
}

// The text the line-details view shows for a row, both lines.
std::pair<QString, QString> DetailsText(TViewerForm& v, int row) {
    v.GoToItem(row, false);
    return {charset::Decode(Joined(v.FSegments1)), charset::Decode(Joined(v.FSegments2))};
}

QImage RowImage(TViewerForm& v, int row, int left, int right) {
    const QImage all = v.FListBox->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = v.FListBox->ItemRect(row);
    // Inside the focus lines a focused row may carry.
    return all.copy(QRect(left, r.top() + 2, right - left, r.height() - 4));
}

}  // namespace

TEST_F(ViewerCharacterSetTest, Utf8FilesAlignAsBeforeAndShowEveryCharacterAsWritten) {
    QTemporaryDir dir;
    const QString a = WriteFile(dir, "gauche \xC3\xA9t\xC3\xA9.txt", Left);
    const QString b = WriteFile(dir, "droite.txt", Right);
    std::vector<std::tuple<int, int, int>> results[2];
    int k = 0;
    for (const char* codeset : {"CP1252", "UTF-8"}) {
        const TCharsetScope scope(codeset);
        TViewerForm v;
        Show(v);
        v.FSides[1].FileName = a;
        v.FSides[2].FileName = b;
        v.LoadAndCompare();
        results[k++] = Results(v);
        if (k == 1) {
            // One character per byte, as the program always showed them.
            EXPECT_EQ(DetailsText(v, 1).first, U("Ã©tÃ©   X"));
            continue;
        }
        const QString bad(QChar(0xFFFD));
        struct Case {
            int row;
            QString left, right;
        } cases[] = {
            {1, U("été X"), U("ètè X")},
            {2, U("жук X"), U("жук X")},
            {3, QString(), U("added")},
            {4, U("αβ  X"), U("αβ  X")},
            {5, U("日本  X"), U("日本  Y")},
            {6, "caf" + bad + "    X", "caf" + bad + "    X"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(DetailsText(v, c.row), std::make_pair(c.left, c.right));
        }
    }
    // The character set changes nothing in the alignment: it compares bytes.
    EXPECT_EQ(results[0].size(), 8u);
    EXPECT_EQ(results[0], results[1]);
}

// Pixels: the X after the tab stands in the same column whatever the bytes
// before the tab, in the rows, scrolled sideways, and in the line details.
TEST_F(ViewerCharacterSetTest, TabsLineUpAfterMultiByteCharacters) {
    const TCharsetScope scope("UTF-8");
    TViewerForm v;
    Show(v);
    const QByteArray text = "zz\r\n\xC3\xA9\xE2\x82\xAC\tX\r\nab\tX\r\n";  // é€, then ab
    AttachAndRun(v, text, text);
    ASSERT_EQ(v.FListBox->Count(), 3);
    const int cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u't');
    const int mid = v.FListBox->viewport()->width() / 2;
    for (int shift : {0, 1, 2}) {
        SCOPED_TRACE(shift);
        v.ScrollBar->setValue(shift);
        v.ScrollBarScroll(shift);
        // Right of the first two columns (of what is left of them) the rows agree.
        const int from = v.FTextOffset + std::max(0, 2 - shift) * cw + 1;
        const QImage multi = RowImage(v, 1, from, mid - 3);
        const QImage single = RowImage(v, 2, from, mid - 3);
        EXPECT_EQ(multi, single);
        // And they show something there: the X.
        EXPECT_NE(multi, RowImage(v, 0, from, mid - 3));
    }

    // The line details: a pair whose left line has the multi-byte characters.
    AttachAndRun(v, "\xC3\xA9\xE2\x82\xAC\tX\r\n", "ab\tX\r\n");
    v.GoToItem(0, false);
    QApplication::processEvents();
    const QImage view = v.FLineView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = v.FLineHeight;
    const QRect after(2 * cw + 2, 1, 3 * cw, h - 4);
    EXPECT_EQ(view.copy(after), view.copy(after.translated(0, h)));
    // The column box counts characters too: the X is column 5 on both lines.
    v.LineViewMouseDown(4 * cw + cw / 2, 2);
    EXPECT_EQ(v.FColumn, 5);
}

TEST_F(ViewerCharacterSetTest, TheClipboardHoldsWhatTheRowsShow) {
    const TCharsetScope scope("UTF-8");
    TViewerForm v;
    Show(v);
    AttachAndRun(v, Left, Right);
    ui::TScriptedUi ui;
    ui.OnDialog = [](QDialog& d) {
        static_cast<TClipboardDlg&>(d).BothBtn->click();
        return d.result();
    };
    v.FListBox->ClearSelection();
    for (int row : {1, 5, 6}) v.FListBox->SetSelected(row, true);
    v.CopySelectionToClipboard();
    const QString bad(QChar(0xFFFD));
    EXPECT_EQ(QApplication::clipboard()->text(),
              U("été X\tètè X\r\n日本 X\t日本 Y\r\n") + "caf" + bad + " X\tcaf" + bad + " X\r\n");

    // The copy limit never cuts a character in two.
    // 150000 + 2 + 49997 bytes, then an e acute of two.
    const QByteArray text = QByteArray(150000, 'a') + "\r\n" + QByteArray(49997, 'a') + "\xC3\xA9" "b\r\n";
    AttachAndRun(v, text, text);
    ui.OnDialog = [](QDialog& d) {
        static_cast<TClipboardDlg&>(d).JustLeftBtn->click();
        return d.result();
    };
    v.FListBox->ClearSelection();
    v.FListBox->SetSelected(0, true);
    v.FListBox->SetSelected(1, true);
    v.CopySelectionToClipboard();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), 199999);
    EXPECT_EQ(copied.back(), QChar(u'a'));
}
