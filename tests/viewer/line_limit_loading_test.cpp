// Loading files far past the engine's line limit: only the start that the
// comparison can use is read, and it reads, aligns and shows as the whole
// file does.
#include "SideFile.h"
#include "TextComparison.h"
#include "ViewerForm.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QBuffer>

#include <random>
#include <string>
#include <vector>

namespace {

class ViewerLineLimitTest : public ViewerFixture {};

// The lines of a text as the engine reads them under Options.
std::vector<std::string> EngineLines(QIODevice& Text, uint32_t Options) {
    TRulesObject Rules;
    Rules.Options = Options;
    TStreamCache Cache;
    Cache.Rules = &Rules;
    Cache.SetStream(&Text);
    std::vector<std::string> Lines;
    for (TLineHandle H; (H = Cache.NextLine()) >= 0;) Lines.emplace_back(Cache.LinePtr(H));
    return Lines;
}

// Texts of every shape the reader knows: each line end of its own kind or
// one kind throughout, NULs, lines longer than a chunk, a Ctrl-Z now and
// then.
QByteArray MakeText(unsigned seed, int64_t bytes) {
    std::mt19937 rng(seed);
    static const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
    const int style = int(seed % 5);  // 0 to 3: one kind of line end; 4: any
    QByteArray text;
    while (text.size() < bytes) {
        const unsigned shape = rng() % 100;
        const int length = shape < 90 ? int(rng() % 120) : shape < 98 ? 500 + int(rng() % 5000) : 150000 + int(rng() % 300000);
        for (int i = 0; i < length; ++i) {
            const unsigned c = rng() % 1000;
            text += c == 0 ? '\0' : c == 1 && seed % 3 == 0 ? '\x1a' : char('a' + c % 26);
        }
        text += ends[style < 4 ? style : int(rng() % 4)];
    }
    return text;
}

}  // namespace

// Whatever the line ends, the rules and the limit, each line of the start
// that is read is the line the whole text has in its place, and there is
// one line more than the engine can place, unless the text is shorter.
TEST_F(ViewerLineLimitTest, TextCutAtTheLineLimitReadsAsTheWholeText) {
    const uint32_t Flex = TRulesObject::opFlexibleTerm, Ebcdic = TRulesObject::opEbcdicText,
                   CtrlZ = TRulesObject::opCtrlZIsText;
    bool cutSomewhere = false;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const QByteArray whole = MakeText(seed, 3 << 20);
        const QString path = Write(QStringLiteral("text%1.txt").arg(seed), whole);
        for (const uint32_t options : {0u, Flex, Ebcdic, CtrlZ, Flex | CtrlZ}) {
            QBuffer wholeStream;
            wholeStream.setData(whole);
            wholeStream.open(QIODevice::ReadOnly);
            const std::vector<std::string> all = EngineLines(wholeStream, options);
            for (const int limit : {1, 40, 3000, 100000}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", options " + std::to_string(options) + ", limit " +
                             std::to_string(limit));
                TRulesObject rules;
                rules.Options = options;
                int64_t time = 0;
                bool form = false;
                const std::unique_ptr<QIODevice> cut = ReadSideFile(path, time, form, {&rules, limit, 0, 0, {}});
                ASSERT_NE(cut, nullptr);
                cutSomewhere |= cut->size() < whole.size();
                const std::vector<std::string> lines = EngineLines(*cut, options);
                EXPECT_GE(lines.size(), std::min(all.size(), size_t(limit) + 1));
                ASSERT_LE(lines.size(), all.size());
                for (size_t i = 0; i < lines.size(); ++i)
                    ASSERT_TRUE(lines[i] == all[i]) << "line " << i << " of " << lines[i].size() << " bytes, in the whole text "
                                                    << all[i].size();
            }
        }
    }
    EXPECT_TRUE(cutSomewhere);
}

// A file far past the line limit costs what a file at the limit costs: the
// viewer holds the lines it can show and the chunk they end in, not the
// whole file; the comparison still warns that the texts are too long.
TEST_F(ViewerLineLimitTest, FileFarPastTheLimitIsReadOnlyAsFarAsItCanBeShown) {
    ui::TScriptedUi scripted;
    QByteArray big, shown;
    for (int i = 0; i < 400000; ++i) {
        const QByteArray line = "  v_total_" + QByteArray::number(i % 997) + " := v_sum + " + QByteArray::number(i) + ";\r\n";
        big += line;
        if (i <= 32500) shown += line;
    }
    const QString bigName = Write(QStringLiteral("big.txt"), big);
    const QString smallName = Write(QStringLiteral("small.txt"), NumberedLines(3000, "  other "));
    TViewerForm v;
    Show(v);
    v.FSides[1].FileName = bigName;
    v.FSides[2].FileName = smallName;
    v.ReloadFiles();
    ASSERT_EQ(scripted.Messages.size(), 1u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Too many lines!"));
    EXPECT_EQ(v.FComparison->Count(), 32500);
    QIODevice* loaded = v.FComparison->Stream1();
    ASSERT_NE(loaded, nullptr);
    EXPECT_GE(loaded->size(), shown.size());
    EXPECT_LE(loaded->size(), shown.size() + TStreamCache::ChunkSize);
    loaded->seek(0);
    EXPECT_EQ(loaded->read(shown.size()), shown);
}

// The rows of a file past the limit are those of the whole file: the same
// lines paired the same way, of the same kinds, as wide, with the same
// warning. Files within the limit are read whole.
TEST_F(ViewerLineLimitTest, FilePastTheLimitShowsTheRowsOfTheWholeText) {
    QByteArray big, head, unrelated, within;
    for (int i = 0; i < 60000; ++i) {
        const QByteArray line = "  v_total_" + QByteArray::number(i % 997) + " := v_sum_" + QByteArray::number(i % 89) +
                                (i % 37 == 0 ? QByteArray() : " + " + QByteArray::number(i)) + ";\r\n";
        big += line;
        if (i < 3000) head += i % 10 == 5 ? line.chopped(2) + " changed\r\n" : line;
        if (i < 30000) within += line;
        if (i % 500 == 250) big += QByteArray(3000, 'w') + "\r\n";
    }
    for (int i = 0; i < 3000; ++i) unrelated += "other " + QByteArray::number(i * 7) + "\r\n";
    struct Case {
        const char* name;
        QByteArray left, right;
        bool warned;
    } cases[] = {
        {"big against its edited head", big, head, true},
        {"its edited head against big", head, big, true},
        {"big against unrelated lines", big, unrelated, true},
        {"big against itself", big, big, true},
        {"within the limit", within, head, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        AttachAndRun(v, c.left, c.right);
        std::vector<TLineResult> expected;
        for (int i = 0; i < v.FComparison->Count(); ++i) expected.push_back(v.FComparison->Results->Get(i));
        const int expectedWidth = v.FComparison->MaxLineLength;
        const size_t expectedMessages = scripted.Messages.size();
        EXPECT_EQ(expectedMessages, c.warned ? 1u : 0u);

        v.FSides[1].FileName = Write(QStringLiteral("left.txt"), c.left);
        v.FSides[2].FileName = Write(QStringLiteral("right.txt"), c.right);
        v.ReloadFiles();
        ASSERT_EQ(scripted.Messages.size(), 2 * expectedMessages);
        if (c.warned) {
            EXPECT_EQ(scripted.Messages.back().Text, QStringLiteral("Too many lines!"));
        }
        ASSERT_EQ(v.FComparison->Count(), int(expected.size()));
        for (int i = 0; i < v.FComparison->Count(); ++i)
            ASSERT_EQ(v.FComparison->Results->Get(i), expected[size_t(i)]) << "row " << i;
        EXPECT_EQ(v.FComparison->MaxLineLength, expectedWidth);
        EXPECT_EQ(v.FListBox->Count(), int(expected.size()));
        if (!c.warned) {
            EXPECT_EQ(v.FComparison->Stream1()->size(), c.left.size());
        }
    }
}
