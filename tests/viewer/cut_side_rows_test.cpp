// A side cut at the line limit is read as far as the search can look past
// the limit: every row within the limit is the row the whole files give,
// whichever side is cut, wherever the texts part around the cut, and under
// a tolerance far larger than the default.
#include "SideFile.h"
#include "TextComparison.h"
#include "ViewerForm.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <string>
#include <vector>

namespace {

class ViewerCutSideTest : public ViewerFixture {};

// Line I of a run of lines tagged Tag, Width bytes long: a chunk of the
// reader then ends within a few hundred lines.
QByteArray Line(const char* tag, int i, int width) {
    QByteArray line = QByteArray(tag) + ' ' + QByteArray::number(i) + ' ';
    line += QByteArray(std::max<int>(0, width - int(line.size())), char('a' + i % 26));
    return line + "\r\n";
}

QByteArray Lines(const char* tag, int count, int width) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += Line(tag, i, width);
    return text;
}

std::vector<TLineResult> Rows(const TViewerForm& v) {
    std::vector<TLineResult> rows;
    for (int i = 0; i < v.FComparison->Count(); ++i) rows.push_back(v.FComparison->Results->Get(i));
    return rows;
}

}  // namespace

// Two texts share a start, then each has lines of its own, then both share
// a tail: the rows near the limit are those of the whole texts, with the
// texts' own lines before, at and after the cut, cut side first or second.
TEST_F(ViewerCutSideTest, RowsWithinTheLimitAreThoseOfTheWholeTexts) {
    struct Case {
        const char* name;
        int limit, tolerance;
        int shared, own1, own2, tail;
        int width1, width2, sharedWidth;
    } cases[] = {
        // The texts as a user met them: 32,000 shared lines, then 400 of
        // one side's own against 650 long ones of the other's.
        {"own lines at the default limit", 32500, 500, 32000, 400, 650, 6000, 40, 2000, 60},
        {"own lines end before the cut", 300, 500, 250, 20, 150, 1500, 1000, 1000, 1000},
        {"own lines end at the cut", 300, 500, 280, 20, 150, 1500, 1000, 1000, 1000},
        {"own lines start at the cut", 300, 500, 300, 20, 150, 1500, 1000, 1000, 1000},
        {"own lines start after the cut", 300, 500, 301, 20, 150, 1500, 1000, 1000, 1000},
        {"many own lines under a large tolerance", 300, 4000, 100, 10, 2500, 3000, 1000, 1000, 1000},
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", sides swapped" : ""));
            const QByteArray tail = Lines("tail", c.tail, c.sharedWidth);
            const QByteArray shared = Lines("shared", c.shared, c.sharedWidth);
            QByteArray left = shared + Lines("left", c.own1, c.width1) + tail;
            QByteArray right = shared + Lines("right", c.own2, c.width2) + tail;
            if (swapped) std::swap(left, right);
            ui::TScriptedUi scripted;
            TViewerForm v;
            Show(v);
            v.FComparison->MaxLines = c.limit;
            v.FComparison->Rules->SetTolerance(c.tolerance);
            AttachAndRun(v, left, right);
            const std::vector<TLineResult> whole = Rows(v);
            ASSERT_EQ(scripted.Messages.size(), 1u);

            v.FSides[1].FileName = Write(QStringLiteral("left.txt"), left);
            v.FSides[2].FileName = Write(QStringLiteral("right.txt"), right);
            v.ReloadFiles();
            EXPECT_EQ(scripted.Messages.size(), 2u);
            EXPECT_EQ(scripted.Messages.back().Text, QStringLiteral("Too many lines!"));
            // The files were cut: the test is of a cut side.
            EXPECT_LT(v.FComparison->Stream1()->size() + v.FComparison->Stream2()->size(), left.size() + right.size());
            const std::vector<TLineResult> cut = Rows(v);
            EXPECT_EQ(cut.size(), whole.size());
            size_t same = 0;
            while (same < cut.size() && same < whole.size() && cut[same] == whole[same]) ++same;
            EXPECT_EQ(same, whole.size()) << "the first row that differs";
        }
    }
}
