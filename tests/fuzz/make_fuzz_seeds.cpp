// Build step: makes the seed corpus of every fuzz target with the project's
// own files and writers, one folder per target.
// Usage: make_fuzz_seeds SOURCE_DIR OUTPUT_DIR
#include "EmbeddedBuilder.h"
#include "ComparisonRules.h"
#include "SqliteDriver.h"
#include "settings/ProfileFile.h"
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cstream;

namespace {

// Root of the source tree, from the first argument; Read joins each relative path to it, so main
// must set it before any seed function runs.
std::string Source;
// Output root from the second argument; every target name becomes a folder directly under it.
QString Out;

// Writes Bytes to Out/Target/Name, making the folder first and truncating an older file. A failed
// open or a short write throws runtime_error, which main reports before exiting with 1.
void Put(const char* Target, const char* Name, const std::string& Bytes) {
    const QString Folder = Out + QLatin1Char('/') + QLatin1String(Target);
    QDir().mkpath(Folder);
    QFile F(Folder + QLatin1Char('/') + QLatin1String(Name));
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        F.write(Bytes.data(), qint64(Bytes.size())) != qint64(Bytes.size()))
        throw std::runtime_error("cannot write " + F.fileName().toStdString());
}

// Rel is relative to Source with a '/' between, e.g. "demo/prod.sql".
std::string Read(const char* Rel) { return ora::ReadTextFile(Source + "/" + Rel); }

// The first Count lines of Text.
std::string Head(const std::string& Text, int Count) {
    // Each search starts one past End, so a newline at index 0 is never counted. For "a\nb\nc" and
    // Count 2 the finds return 1, then 3, and the result is "a\nb\n". With fewer newlines than
    // Count, End becomes npos and the whole text is returned.
    size_t End = 0;
    for (int I = 0; I < Count && End != std::string::npos; ++I) End = Text.find('\n', End + 1);
    return Text.substr(0, End == std::string::npos ? Text.size() : End + 1);
}

// An object with a property of every value kind, a flagged child and a
// collection, so that every branch of the reader has an input to start from.
TComponentObject EveryKind() {
    using V = TStreamValue;
    // Add appends the properties in call order, so the written seed lists them in that same order.
    TComponentObject Root;
    Root.ClassName = "TForm";
    Root.Name = "Sample";
    auto Add = [&](const char* Name, V Value) { Root.Properties.push_back({Name, std::move(Value)}); };
    // The four integers need, in turn, 8, 16, 32 and 64 signed bits: -5, 1000, -100000 and 2^40 =
    // 1099511627776.
    Add("Int8", V::Integer(-5));
    Add("Int16", V::Integer(1000));
    Add("Int32", V::Integer(-100000));
    Add("Int64", V::Integer(int64_t(1) << 40));
    Add("Ext", V::Floating(TValueKind::Extended, 1.5L));
    Add("Sgl", V::Floating(TValueKind::Single, -0.25L));
    Add("Dat", V::Floating(TValueKind::Date, 36526.5L));
    Add("Cur", V::CurrencyRaw(123456));
    Add("Str", V::String("it's"));
    // 300 characters, more than a one-byte length can count.
    Add("LStr", V::String(std::string(300, 'l')));
    Add("U8", V::String(TValueKind::Utf8String, "\xC3\xA9t\xC3\xA9"));
    Add("WStr", V::WideString(u"w\u00E9\u20AC"));
    Add("Ident", V::Identifier("clRed"));
    Add("Yes", V::Boolean(true));
    Add("No", V::Boolean(false));
    Add("Nil", V::Of(TValueKind::Nil));
    Add("Set", V::SetOf({"fsBold", "fsItalic"}));
    // The explicit length 4 keeps the leading zero byte; built from the literal alone, the string
    // would stop at that zero and be empty.
    Add("Bin", V::BinaryData(std::string("\x00\x01\xFE\xFF", 4)));
    Add("List", V::ListOf({V::Integer(1), V::String("two"), V::ListOf({V::Identifier("three")})}));
    // One item with an index and one without, so both item forms appear in the same collection.
    TCollectionItem Item;
    Item.HasIndex = true;
    Item.Index = 3;
    Item.Properties.push_back({"Caption", V::String("first")});
    TCollectionItem Plain;
    Plain.Properties.push_back({"Width", V::Integer(64)});
    Add("Items", V::CollectionOf({Item, Plain}));
    TComponentObject Child;
    Child.ClassName = "TLabel";
    Child.Name = "Inner";
    // The child carries two flags and a position, and holds an unnamed inline frame, so the seed
    // nests three levels deep.
    Child.Flags = ffInherited | ffChildPos;
    Child.ChildPos = 2;
    Child.Properties.push_back({"Font.Style", V::SetOf({"fsBold"})});
    TComponentObject Inline;
    Inline.ClassName = "TFrame";
    Inline.Flags = ffInline;
    Child.Children.push_back(Inline);
    Root.Children.push_back(Child);
    return Root;
}

void FormSeeds() {
    // The report is parsed from its text form and then rewritten as a resource, so the text file
    // must parse or this throws.
    const TComponentObject Report = TextToComponent(Read("resources/DIFFRPT.txt"));
    const TComponentObject Sample = EveryKind();
    Put("form_file", "diffrpt.rpt", WriteComponentResource(Report, "DIFFRPT"));
    Put("form_file", "sample.dfm", WriteComponentStream(Sample));
    Put("form_file", "sample_resource.dfm", WriteComponentResource(Sample, "TSAMPLE"));
    Put("form_file", "sample_text.dfm", ComponentToText(Sample));

    // The same resource bytes as the form_file copy, placed in a second target's folder.
    Put("report_file", "diffrpt.rpt", WriteComponentResource(Report, "DIFFRPT"));
    Put("report_file", "diffrpt.txt", Read("resources/DIFFRPT.txt"));

    Put("component_text", "diffrpt.txt", Read("resources/DIFFRPT.txt"));
    Put("component_text", "sample.txt", ComponentToText(Sample));
}

// The file is written through TProfileFile at its path rather than through Put, so the folder is
// made here first.
void SettingsSeeds() {
    const QString Folder = Out + QStringLiteral("/settings_file");
    QDir().mkpath(Folder);
    TProfileFile Ini = TProfileFile::AtPath(Folder + QStringLiteral("/QUENBY.INI"));
    Ini.WriteString(QStringLiteral("Quenby Viewer"), QStringLiteral("WindowPos"), QStringLiteral("10 20 615 200"));
    Ini.WriteString(QStringLiteral("Quenby Viewer"), QStringLiteral("Font"), QStringLiteral("Courier New;9;BI;$FF00;1"));
    Ini.WriteInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("SimilarColor"), 0xFF0000);
    Ini.WriteString(QStringLiteral("Quenby Viewer"), QStringLiteral("DifferentColor"), QStringLiteral("$0000FF"));
    Ini.WriteInteger(QStringLiteral("Quenby Viewer"), QStringLiteral("MissingStyle"), 1);
    Ini.WriteBool(QStringLiteral("Quenby Viewer"), QStringLiteral("HorizLines"), true);
    Ini.WriteString(QStringLiteral("Viewer Window"), QStringLiteral("ReportFont1"), QStringLiteral("Arial;10"));
    Ini.WriteString(QStringLiteral("Rules"), QStringLiteral("Default"), QStringLiteral("t8;s80300;m3F31F/2D2D;w3/END"));
    Ini.WriteString(QStringLiteral("Directory Window"), QStringLiteral("FlatButtons"), QStringLiteral("0x0"));
    // Semicolons and spaces inside a value, in a section that no other key uses.
    Ini.WriteString(QStringLiteral("Odd Section"), QStringLiteral("Key"), QStringLiteral("value; with ; semicolons"));
}

// R is changed step by step, so each saved string keeps every setting made before it. S starts
// fresh so its options are tested apart from R's. The vector ends up holding four strings, the
// first from default settings.
std::vector<std::string> RulesStrings() {
    std::vector<std::string> All;
    TRulesObject R;
    All.push_back(R.SaveToString());
    R.TabStop = 8;
    R.SetMinMatch(3);
    R.SetTolerance(40);
    R.SetIgnoreEmbeddedWS(true);
    R.SetLiteralsInApostrophes(true);
    R.SetSlashStarComments(true);
    R.SetTokenComments(true);
    R.CommentToken = "--";
    All.push_back(R.SaveToString());
    R.SetStartColumn(7);
    R.SetStopColumn(72);
    // Set as a field directly, not through a setter like the others.
    R.FHeaderLines = 2;
    R.SetFlexibleTerm(true);
    // One positive and one negative weight.
    R.Weights.push_back({"END", 5});
    R.Weights.push_back({"BEGIN", -1});
    All.push_back(R.SaveToString());
    TRulesObject S;
    S.SetSuppressRecursion(true);
    S.SetIgnoreMinorDiff(true);
    S.SetCurlyBraceComments(true);
    S.SetParenStarComments(true);
    S.SetLiteralsInDblQuotes(true);
    S.Options = TRulesObject::opEbcdicText | TRulesObject::opCtrlZIsText;
    All.push_back(S.SaveToString());
    return All;
}

// The files are named rules1, rules2 and so on, in the order RulesStrings returns them.
void RulesSeeds() {
    int N = 0;
    for (const std::string& S : RulesStrings()) Put("rules_string", ("rules" + std::to_string(++N)).c_str(), S);
}

// Each seed is two texts joined by a single zero byte.
void AlignmentSeeds() {
    const std::string Devel = Read("demo/devel.sql"), Prod = Read("demo/prod.sql");
    // Built with std::string(1, '\0') because a "\0" literal would add no byte when concatenated.
    Put("text_alignment", "demo_head", Head(Devel, 20) + std::string(1, '\0') + Head(Prod, 20));
    // Each side holds at most 900 characters from its first INSERT. If that text is missing, find
    // returns npos and substr throws out_of_range, which main reports.
    Put("text_alignment", "demo_body",
        Devel.substr(Devel.find("INSERT INTO SOURCE_TEXT"), 900) + std::string(1, '\0') +
            Prod.substr(Prod.find("INSERT INTO SOURCE_TEXT"), 900));
    // A small pair with CRLF endings, a tab, and differing comment styles, case and literals.
    Put("text_alignment", "small",
        std::string("begin\r\n  x := 1; -- one\r\n\tif a then\r\n  end if;\r\nend;\r\n") + '\0' +
            "BEGIN\r\n  x := 2; /* two */\r\n    if a then\r\n  'lit'\r\n  end if;\r\nend;\r\n");
}

void EmbeddedSeeds() {
    QDir().mkpath(Out + QStringLiteral("/embedded_db"));
    const std::string Path = (Out + QStringLiteral("/embedded_db/demo.db")).toStdString();
    {
        // B lives only in this block, so it is destroyed before the database file is copied below.
        ora::TEmbeddedBuilder B(Path);
        // Small pages keep the seed small.
        B.ExecScript("PRAGMA page_size = 512;", "page size");
        B.ExecScript(Read("demo/dictionary.sql"), "dictionary");
        B.ExecScript(Read("demo/accounts.sql"), "accounts");
        B.ExecScript(Read("demo/devel.sql"), "devel");
        B.Finish();
    }
    // The same file with a header that names WAL mode.
    const std::string Wal = (Out + QStringLiteral("/embedded_db/demo_wal.db")).toStdString();
    // The copy's result is not checked. The read-write open below has no create flag, so if the
    // copy is missing that open fails and the function throws.
    QFile::copy(QString::fromStdString(Path), QString::fromStdString(Wal));
    sqlite3* Db = nullptr;
    // Switching journal_mode to WAL is recorded in the file header, so demo_wal.db keeps it after
    // the close.
    if (sqlite3_open_v2(Wal.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(Db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Closing is still needed after a failed open, and sqlite3_close on a null handle does
        // nothing.
        sqlite3_close(Db);
        throw std::runtime_error("cannot set WAL mode on " + Wal);
    }
    sqlite3_close(Db);
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 for any std::exception from a seed step, 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // The QCoreApplication is created before any seed function makes Qt file and directory calls.
    QCoreApplication App(argc, argv);
    Source = argv[1];
    Out = QString::fromLocal8Bit(argv[2]);
    try {
        FormSeeds();
        SettingsSeeds();
        RulesSeeds();
        AlignmentSeeds();
        EmbeddedSeeds();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", E.what());
        return 1;
    }
    return 0;
}
