// The comparison rules dialog: every control round-trips through the
// settings file, the values the rules cannot hold are mended or refused,
// Cancel leaves everything alone, and a failed write is told.
#include "ComparisonRules.h"
#include "RulesDialog.h"
#include "SettingsFile.h"
#include "ViewerForm.h"
#include "charset_scope.h"
#include "settings/ProfileFile.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "../viewer_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

using Edit = std::function<void(TRulesProperties&)>;

// Fixture for the rules dialog. It pairs helpers that read and write the viewer's settings file
// with one scripted UI (Ui), which answers each dialog the tests open and records the messages
// shown. The tests write the file through IniPath and read it back through TProfileFile under the
// name ViewerSettingsFile, so both must name the same file in the fixture's folder.
class RulesDialogTest : public ViewerFixture {
protected:
    // The settings file inside FDir; every raw read and write of the tests goes through this path.
    QString IniPath() const { return FDir.filePath(ViewerSettingsFile); }
    // Replaces the whole file with Text, line endings and all. ASSERT_TRUE here returns only from
    // this helper, so a failed open lets the calling test go on.
    void WriteIni(const QByteArray& text) {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file reads as "<no file>", so a before-and-after comparison also catches a file
    // created where none was.
    QByteArray ReadIni() const {
        QFile f(IniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    // The rules as the viewer would read them at its next start.
    std::string StoredRules(const QString& key = QStringLiteral("Default")) const {
        // Reads the stored string from the [Rules] section and sends it through a fresh rules
        // object. The result is therefore in SaveToString form, not the raw text of the file. A
        // key that is absent loads as an empty string and yields the defaults, "t4;s1F40A00;mE".
        TProfileFile ini(ViewerSettingsFile);
        TRulesObject fresh;
        fresh.LoadFromString(ini.ReadString(QStringLiteral("Rules"), key, QString()).toLatin1().toStdString());
        return fresh.SaveToString();
    }

    // Runs the dialog as its callers do: shown, edited, then closed by
    // Finish (OK by default). The dialog is still on screen when Finish
    // has not closed it.
    int Run(
        TRulesObject& rules, const Edit& edit, const Edit& finish = [](TRulesProperties& d) { d.OkBtn->click(); }) {
        // The dialog exists before OnDialog is set. ui::ExecDialog hands it to the scripted UI,
        // which runs the lambda in place of a modal loop while Edit and Finish, captured by
        // reference, are still alive.
        TRulesProperties dlg(&rules);
        // Cleared first so a value left over from an earlier Run cannot pass for this one.
        FStillOpen = false;
        Ui.OnDialog = [&](QDialog& d) {
            auto& r = dynamic_cast<TRulesProperties&>(d);
            r.show();
            edit(r);
            finish(r);
            // A Finish that clicked OK on rules the dialog refuses leaves the dialog visible. This
            // records that case for tests that expect the dialog to stay open.
            FStillOpen = r.isVisible();
            // A dialog still on screen counts as not accepted, whatever result() holds, so callers
            // can compare the return value with Accepted alone.
            return r.isVisible() ? int(QDialog::Rejected) : r.result();
        };
        return ui::ExecDialog(dlg);
    }

    // The name set here is what the caption shows and the [Rules] key that OK writes under; most
    // tests keep "Default", which StoredRules reads without a key.
    static TRulesObject Named(const char* rulesString, const char* name = "Default") {
        TRulesObject r;
        r.LoadFromString(rulesString);
        r.Name = name;
        return r;
    }

    // One scripted UI per test. Its Messages list grows with every message box, so loops clear it
    // after each case.
    ui::TScriptedUi Ui;
    // Set by Run after Finish: true when the dialog was still visible.
    bool FStillOpen = false;
};

// Sends press and release at once with sendEvent, so the widget has handled both before the call
// returns. Text is what an edit inserts; a key sent without text inserts nothing.
void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Any label, group box or button of the widget whose caption is Text.
bool HasCaption(QWidget* w, const QString& text) {
    // findChildren searches every level below W, so captions inside group boxes and layouts are
    // found. The match is exact, '&' mnemonics included.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text) return true;
    for (QGroupBox* g : w->findChildren<QGroupBox*>())
        if (g->title() == text) return true;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->text() == text) return true;
    return false;
}

// ---- round trips ----------------------------------------------------------

struct RoundTrip {
    // Shown by SCOPED_TRACE when a case fails.
    const char* what;
    // Given to Named, so an empty string starts from the default rules.
    const char* start;  // rules string the dialog opens with
    // Runs on the visible dialog before Finish clicks OK.
    Edit edit;
    // Compared with the rules object after OK and, in most tests, with what StoredRules reads
    // back.
    const char* expected;  // rules string in memory and in the file after OK
};

// Takes a pointer to a member, so a case can name its edit before any dialog exists; the edit is
// looked up on the dialog the lambda receives.
Edit SetText(QLineEdit* TRulesProperties::*edit, const char* text) {
    return [edit, text](TRulesProperties& d) { (d.*edit)->setText(QString::fromUtf8(text)); };
}
// click() flips the check box and sends the same signals a mouse click does, so slots bound to it
// run, such as the one that enables the token edit.
Edit Toggle(QCheckBox* TRulesProperties::*box) {
    return [box](TRulesProperties& d) { (d.*box)->click(); };
}
// Replaces the whole memo text; an empty string empties the memo.
Edit Memo(const char* text) {
    return [text](TRulesProperties& d) { d.EditWeights->setPlainText(QString::fromUtf8(text)); };
}

// Each case starts from Start, applies one edit, presses OK and checks the rules in memory and in
// the file.
TEST_F(RulesDialogTest, EveryControlRoundTripsThroughTheSettingsFile) {
    using D = TRulesProperties;
    // Worked values from the table: "20/function" is stored as w14 because weights are hexadecimal
    // in the string (20 = 0x14). "99999999999/x" is clamped to w7FFFFFFF, the largest int. A
    // tolerance of 65536 or more is stored as FFFF, and 0 or text that is not a number as 1. A
    // weight line without a slash gets weight 0 and keeps its whole text as the match string.
    // Cases that start from a string check that bits and options the control does not own survive
    // the edit.
    const RoundTrip cases[] = {
        {"untouched defaults", "", [](D&) {}, "t4;s1F40A00;mE"},
        {"tab stop", "", SetText(&D::TabStopEdit, "8"), "t8;s1F40A00;mE"},
        {"blank tab stop stores 0", "", SetText(&D::TabStopEdit, ""), "t0;s1F40A00;mE"},
        {"tab stop wider than the edit shows whole", "t64", [](D&) {}, "t64;s1F40A00;mE"},
        {"match requirement", "", SetText(&D::MinMatchEdit, "25"), "t4;s1F41900;mE"},
        {"match requirement 0 stores 1", "", SetText(&D::MinMatchEdit, "0"), "t4;s1F40100;mE"},
        {"blank match requirement stores 1", "", SetText(&D::MinMatchEdit, ""), "t4;s1F40100;mE"},
        {"match requirement 99 stores 50", "", SetText(&D::MinMatchEdit, "99"), "t4;s1F43200;mE"},
        {"tolerance 65535", "", SetText(&D::ToleranceEdit, "65535"), "t4;sFFFF0A00;mE"},
        {"tolerance 65536 stores 65535", "", SetText(&D::ToleranceEdit, "65536"), "t4;sFFFF0A00;mE"},
        {"tolerance too long to read stores 65535", "", SetText(&D::ToleranceEdit, "99999999999999999999"),
         "t4;sFFFF0A00;mE"},
        {"tolerance 0 stores 1", "", SetText(&D::ToleranceEdit, "0"), "t4;s10A00;mE"},
        {"pasted non-number tolerance stores 1", "", SetText(&D::ToleranceEdit, "abc"), "t4;s10A00;mE"},
        {"suppress recursion on", "", Toggle(&D::SuppressRecursion), "t4;s1F40A01;mE"},
        {"suppress recursion off keeps separate unmatched", "s1F40A03", Toggle(&D::SuppressRecursion),
         "t4;s1F40A02;mE"},
        {"ignore minor differences", "", Toggle(&D::IgnoreMinorDiff), "t4;s1F40A00;mF"},
        {"case", "", Toggle(&D::IgnoreCase), "t4;s1F40A00;mC"},
        {"leading white space", "", Toggle(&D::IgnoreLeadingWS), "t4;s1F40A00;mA"},
        {"trailing white space", "", Toggle(&D::IgnoreTrailingWS), "t4;s1F40A00;m6"},
        {"embedded white space", "", Toggle(&D::IgnoreEmbeddedWS), "t4;s1F40A00;m1E"},
        {"literals in apostrophes", "", Toggle(&D::LiteralsInApostrophes), "t4;s1F40A00;m10E"},
        {"literals in double quotes", "", Toggle(&D::LiteralsInDblQuotes), "t4;s1F40A00;m20E"},
        {"slash-star comments", "", Toggle(&D::SlashStarComments), "t4;s1F40A00;m80E"},
        {"paren-star comments", "", Toggle(&D::ParenStarComments), "t4;s1F40A00;m100E"},
        {"curly brace comments", "", Toggle(&D::CurlyBraceComments), "t4;s1F40A00;m200E"},
        {"token comments with their token", "",
         [](D& d) {
             // The token edit takes text only once its check box is on. The token is stored after
             // the mode field's slash as hexadecimal bytes: "--" becomes 2D2D.
             d.TokenComments->click();
             d.CommentToken->setText("--");
         },
         "t4;s1F40A00;m400E/2D2D"},
        {"token comments off keep the token", "m400E/2D2D", Toggle(&D::TokenComments), "t4;s1F40A00;mE/2D2D"},
        {"Fortran comments edit no rule", "", Toggle(&D::CheckBox1), "t4;s1F40A00;mE"},
        {"weights: slash, no slash, empty line, second slash, leading digits", "",
         Memo("20/function\nBEGIN\n\n5/a/b\n12abc"), "t4;s1F40A00;mE;w14/function;w0/BEGIN;w0/;w5/a/b;wC/12abc"},
        {"weights: a final line break adds no line", "", Memo("5/x\n"), "t4;s1F40A00;mE;w5/x"},
        {"weights: a ';' before the slash is no part of the match string", "", Memo("5;/x"), "t4;s1F40A00;mE;w5/x"},
        {"weights: a weight too long to read is the largest", "", Memo("99999999999/x"), "t4;s1F40A00;mE;w7FFFFFFF/x"},
        {"weights: an emptied memo removes them", "w5/x;w6/y", Memo(""), "t4;s1F40A00;mE"},
        {"flexible line termination", "", [](D& d) { d.FlexibleTerm->click(); }, "t4;s1F40A00;mE;o1"},
        {"consistent line termination keeps the other options", "o7", [](D& d) { d.ConsistentTerm->click(); },
         "t4;s1F40A00;mE;o6"},
        {"start column", "", SetText(&D::StartColEdit, "72"), "t4;s1F40A00;mE;c48"},
        {"start column 0 stores 1", "c480005", SetText(&D::StartColEdit, "0"), "t4;s1F40A00;mE;c480001"},
        {"start column 70000 stores 65535", "", SetText(&D::StartColEdit, "70000"), "t4;s1F40A00;mE;cFFFF"},
        {"stop column", "", SetText(&D::StopColEdit, "72"), "t4;s1F40A00;mE;c480001"},
        {"stop column 0 is the end of the line", "c480005", SetText(&D::StopColEdit, "0"), "t4;s1F40A00;mE;c5"},
        {"blank stop column stores 0", "c480005", SetText(&D::StopColEdit, ""), "t4;s1F40A00;mE;c5"},
        {"stop column 65537 stores 65535", "", SetText(&D::StopColEdit, "65537"), "t4;s1F40A00;mE;cFFFF0001"},
        {"rules without a control survive", "t8;s3E81403;m3FB1F/2D2D;c480005;l3;o7;w5/BEGIN;w20/END", [](D&) {},
         "t8;s3E81403;m3FB1F/2D2D;c480005;l3;o7;w5/BEGIN;w20/END"},
    };
    // The file is removed per case, so the stored string comes only from this OK and not from an
    // earlier case.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(IniPath());
        TRulesObject rules = Named(c.start);
        // ASSERT ends the whole test at the first refused OK; later expectations would only repeat
        // the failure.
        ASSERT_EQ(Run(rules, c.edit), int(QDialog::Accepted));
        EXPECT_EQ(rules.SaveToString(), c.expected);
        EXPECT_EQ(StoredRules(), c.expected);
        EXPECT_TRUE(Ui.Messages.empty());
        // Cleared even after a failure so one stray message does not fail every later case.
        Ui.Messages.clear();
    }
}

// Opens the dialog on rules that set every control and checks each control, then presses OK.
TEST_F(RulesDialogTest, ShowLoadsEveryRuleAndTheCaptionNamesTheRules) {
    // Worked values: "c480005" holds a stop column of 0x48 = 72 and a start column of 5, and
    // "w20/END" is weight 0x20 = 32, as the checks below show.
    TRulesObject rules = Named("t8;s3E81403;m3FB1F/2D2D;c480005;o1;w5/BEGIN;w20/END", "Mine");
    // The default Finish presses OK after the checks.
    Run(rules, [](TRulesProperties& d) {
        EXPECT_EQ(d.windowTitle(), "File Comparison Rules - Mine");
        EXPECT_EQ(d.Notebook->currentIndex(), 0);
        EXPECT_EQ(d.TabStopEdit->text(), "8");
        EXPECT_EQ(d.MinMatchEdit->text(), "20");
        EXPECT_EQ(d.ToleranceEdit->text(), "1000");
        // Every check box tied to a mode bit is on, because the mode field "m3FB1F" is loaded
        // whole.
        for (QCheckBox* c : {d.SuppressRecursion, d.IgnoreMinorDiff, d.IgnoreCase, d.IgnoreLeadingWS,
                             d.IgnoreTrailingWS, d.IgnoreEmbeddedWS, d.LiteralsInApostrophes, d.LiteralsInDblQuotes,
                             d.SlashStarComments, d.ParenStarComments, d.CurlyBraceComments, d.TokenComments})
            EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
        // The Fortran box stays off even with every mode bit set; it reads and writes no rule.
        EXPECT_FALSE(d.CheckBox1->isChecked());
        EXPECT_EQ(d.CommentToken->text(), "--");
        // The token edit is enabled because its check box is on.
        EXPECT_TRUE(d.CommentToken->isEnabled());
        EXPECT_EQ(d.EditWeights->toPlainText(), "5/BEGIN\n32/END");  // weights are hexadecimal in the rules string
        EXPECT_TRUE(d.FlexibleTerm->isChecked());
        EXPECT_FALSE(d.ConsistentTerm->isChecked());
        EXPECT_EQ(d.StartColEdit->text(), "5");
        EXPECT_EQ(d.StopColEdit->text(), "72");
        // Leaves the dialog on another page; the second half of the test shows that a new show
        // starts on the first page again.
        d.Notebook->setCurrentIndex(2);
    });
    // OK wrote under the rules' own name.
    EXPECT_EQ(StoredRules(QStringLiteral("Mine")), rules.SaveToString());
    // Only the key named "Mine" was written, so "Default" still reads as the defaults.
    EXPECT_EQ(StoredRules(), "t4;s1F40A00;mE");

    // Every show starts again from the rules and the first page.
    TRulesObject plain = Named("");
    // Built without Run and without a viewer as parent. With the name "Default" the caption
    // carries no name here, while the viewer test shows the same name in its caption.
    TRulesProperties dlg(&plain);
    EXPECT_EQ(dlg.windowTitle(), "Text Comparison Rules");
    dlg.show();
    dlg.Notebook->setCurrentIndex(3);
    dlg.TabStopEdit->setText("9");
    // Hiding and showing again reloads every control from the rules object: the typed 9 and the
    // chosen page are dropped, because nothing was saved.
    dlg.hide();
    dlg.show();
    EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
    EXPECT_EQ(dlg.TabStopEdit->text(), "4");
    // The rules hold no "o" field, so Consistent is the radio button that is checked.
    EXPECT_TRUE(dlg.ConsistentTerm->isChecked());
}

// Checks only the layout of a dialog that is never shown: page titles, captions and where each
// control sits.
TEST_F(RulesDialogTest, PagesHoldTheirControlsAndTexts) {
    TRulesObject rules = Named("");
    TRulesProperties d(&rules);
    // Page indexes 0 to 3 are used by the captions and controls tables below.
    ASSERT_EQ(d.Notebook->count(), 4);
    const char* tabs[] = {"General", "Define Minor", "Line Weights", "Miscellaneous"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Notebook->tabText(i), tabs[i]);
    const std::pair<int, const char*> captions[] = {
        {0, "Tab Stops"},
        {0, "&Every"},
        {0, "character positions"},
        {0, "Synchronization Settings"},
        {0, "&Initial Match Requirement"},
        {0, "&Skew Tolerance (how far to look for match)"},
        {0, "Suppress &Recursion"},
        {0, "Minor Differences"},
        {0, "Ignore Minor &Differences"},
        {0,
         "Recursion improves the ability to match up larger as well as smaller sections of text, but it can take "
         "longer, particularily if many lines don't match."},
        {0, "Text with only \"minor differences\" can be treated as exact matches in the file viewer."},
        {1, "Minor Differences Include"},
        {1, "&Case"},
        {1, "&Leading Whitespace"},
        {1, "&Trailing Whitespace"},
        {1, "&Embedded Whitespace"},
        {1, "/* Text Within Slash-Asterisk */"},
        {1, "(* Text Within Paren-Asterisk *)"},
        {1, "{ Text Within Curly Braces }"},
        {1, "Text Beginning With:"},
        {1, "Fortran Comments"},
        {1, "Except for Literal Strings"},
        {1, "'Enclosed in Single Quotes'"},
        {1, "\"Enclosed in Double Quotes\""},
        {1, "Text with only \"minor differences\" will have the same alignment priority as exact matches."},
        {2, "Weight / Match String"},
        {2,
         "Line Weighting lets you assign sync priorities to lines that match.  Using the suggested values below, a "
         "\"Hot\" match is ten times more significant than a normal match."},
        {2,
         "Enter a weight followed by a forward slash and a match string.  For instance, to give greater sync "
         "priority to lines that match AND contain the text \"function\", you would enter:"},
        {2, "20/function"},
        {2, "Suggested Weight Values:"},
        {2, "1    Trivial"},
        {2, "2    Normal"},
        {3, "Line Termination"},
        {3, "&Consistent  (supports obscure styles but no mixing)"},
        {3, "&Flexible (allows mixing DOS/Unix styles within a file)"},
        {3,
         "Different platforms and applications use differing styles of line termination in text files.  "
         "DOS/Windows text files generally terminate lines with the CR/LF control characters, while Unix uses just "
         "LF.  More obscure styles are CR by itself, or LF/CR."},
        {3,
         "Files that are created under Unix and then edited on a Windows workstation (or vice versa) may end up "
         "with a mix of styles."},
        {3, "Limit Comparison to Certain Columns"},
        {3, "&Starting Column"},
        {3, "&Ending Column (use zero for end of line)"},
    };
    // Each caption is searched for only on its own page, so a text that sits on the wrong page
    // fails.
    for (const auto& [page, text] : captions)
        EXPECT_TRUE(HasCaption(d.Notebook->widget(page), QString::fromUtf8(text))) << page << ": " << text;
    // Each control sits on its page.
    const std::pair<int, QWidget*> controls[] = {
        {0, d.TabStopEdit}, {0, d.MinMatchEdit}, {0, d.ToleranceEdit}, {1, d.CommentToken},
        {2, d.EditWeights}, {3, d.StartColEdit}, {3, d.StopColEdit},
    };
    // isAncestorOf accepts a control nested at any depth below the page widget.
    for (const auto& [page, w] : controls) EXPECT_TRUE(d.Notebook->widget(page)->isAncestorOf(w)) << page;
    // No wrapping, so each visible memo line is one block, and one block is one weight line.
    EXPECT_EQ(d.EditWeights->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(d.OkBtn->text(), "OK");
    // Being the default button, OK is what Return in an edit presses, as EnterInAnEditIsOk shows.
    EXPECT_TRUE(d.OkBtn->isDefault());
    EXPECT_EQ(d.CancelBtn->text(), "Cancel");
}

// ---- faults mended --------------------------------------------------------

TEST_F(RulesDialogTest, SemicolonInAMatchStringIsRefusedAndTheDialogStaysOpen) {
    // A file with a different stored value shows that a refused OK does not rewrite it.
    WriteIni("[Rules]\nDefault=t2\n");
    const QByteArray before = ReadIni();
    TRulesObject rules = Named("w5/keep");
    // The default Finish presses OK, which is refused; Run then reports the dialog as still open.
    const int result = Run(rules, [](TRulesProperties& d) {
        d.TabStopEdit->setText("9");
        // Two lines hold ';' but the message names only the first, "7/a;b".
        d.EditWeights->setPlainText("5/fine\n7/a;b\n8/c;d");
    });
    // The refused OK does not accept, and the dialog stays visible for the user to mend the line.
    EXPECT_NE(result, int(QDialog::Accepted));
    EXPECT_TRUE(FStillOpen);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(Ui.Messages[0].Text,
              "The line weight \"7/a;b\" cannot be saved because its match string contains \";\".");
    // Nothing stored, not even the controls before the weights.
    EXPECT_EQ(rules.SaveToString(), "t4;s1F40A00;mE;w5/keep");
    EXPECT_EQ(ReadIni(), before);

    // The user sees the line and mends it; OK then goes through.
    Ui.Messages.clear();
    // Second run: the lambda presses OK itself on the bad line to see what the dialog shows, mends
    // the line, and the default Finish presses OK again.
    bool shownLine = false;
    ASSERT_EQ(Run(rules,
                  [&](TRulesProperties& d) {
                      d.EditWeights->setPlainText("5/fine\n7/a;b");
                      d.OkBtn->click();
                      // After the refusal the dialog shows the weights page with the bad line
                      // selected in the memo.
                      shownLine = d.isVisible() && d.Notebook->currentIndex() == 2 &&
                                  d.EditWeights->textCursor().selectedText() == "7/a;b";
                      d.EditWeights->setPlainText("5/fine\n7/ab");
                  }),
              int(QDialog::Accepted));
    EXPECT_TRUE(shownLine);
    // Only the first, refused OK gave a message; the second went through without one.
    EXPECT_EQ(Ui.Messages.size(), 1u);
    // The memo's lines replace the old "w5/keep" entirely; 7 in hexadecimal is still 7.
    EXPECT_EQ(rules.SaveToString(), "t4;s1F40A00;mE;w5/fine;w7/ab");
    EXPECT_EQ(StoredRules(), "t4;s1F40A00;mE;w5/fine;w7/ab");
}

// Rules strings holding what no control shows as it is: bytes that are no
// character of the system's set, a no-break space, line and paragraph
// breaks inside a match string, a weight below zero, values outside what
// the edits would store. OK without an edit writes them back byte for byte.
const char* const OddRules[] = {
    "t4;s1F40A00;m400E/A7",
    "t4;s1F40A00;m400E/41A742",
    "t4;s1F40A00;mE;w5/caf\xE9",
    "t4;s1F40A00;mE;w5/\x81\x8D\x90",
    "t4;s1F40A00;mE;w5/a\xC2\xA0" "b",
    "t4;s1F40A00;mE;w5/a\xA0" "b",
    "t4;s1F40A00;mE;w5/a\rb;w6/x",
    "t4;s1F40A00;mE;w5/\ra;w6/x\r\ny",
    "t4;s1F40A00;mE;w5/a\nb",
    "t4;s1F40A00;mE;w5/a\xE2\x80\xA8" "b;w6/c\xE2\x80\xA9" "d",
    "t4;s1F40A00;mE;w5/\xEF\xB7\x90x\xEF\xB7\x91",
    "t4;s1F40A00;mE;wFFFFFFFF/x;w0/;w0/",
    "tFFFFFFFF;s0;mE;cFFFF0000",
    "t4;s1F40A00;m4C0E/A7E9;c480007;w5/caf\xE9;w20/\xE9t\xE9",
};

// Under each character set, every odd string is opened and OK is pressed without an edit. The file
// must then hold the same bytes, or keep its old bytes when a line feed makes the write
// impossible.
TEST_F(RulesDialogTest, OkWithoutAnEditWritesBackTheBytesItRead) {
    for (const char* codeset : {"UTF-8", "CP1252", "ISO-8859-1"}) {
        const TCharsetScope scope(codeset);
        for (const char* start : OddRules) {
            // Each odd string is first loaded and saved by itself, so any later difference is the
            // dialog's doing.
            SCOPED_TRACE(std::string(codeset) + " " + start);
            TRulesObject check;
            check.LoadFromString(start);
            ASSERT_EQ(check.SaveToString(), start);
            // A file with a different value is written for each case, so an unchanged file is easy
            // to tell from a rewritten one.
            WriteIni("[Rules]\r\nDefault=t2\r\n");
            TRulesObject rules = Named(start);
            ASSERT_EQ(Run(rules, [](TRulesProperties&) {}), int(QDialog::Accepted));
            EXPECT_EQ(rules.SaveToString(), start);
            // Also true for the CR LF string; a bare CR with no LF after it is written into the
            // line as it stands.
            if (std::strchr(start, '\n')) {
                // No line of the settings file can hold a line feed: the
                // write is refused and told, the file keeps what it had.
                EXPECT_EQ(ReadIni(), QByteArray("[Rules]\r\nDefault=t2\r\n"));
                EXPECT_EQ(Ui.Messages.size(), 1u);
            } else {
                // Written as the string's own bytes under "Default", with the file's CR LF after
                // it.
                EXPECT_EQ(ReadIni(), QByteArray("[Rules]\r\nDefault=") + start + "\r\n");
                EXPECT_TRUE(Ui.Messages.empty());
            }
            Ui.Messages.clear();
        }
    }
}

// An edited control is stored from what it holds; every other keeps what
// the rules had, a weight line the memo still shows as it was included.
TEST_F(RulesDialogTest, OnlyAnEditedFieldIsEncodedFromWhatItHolds) {
    // The display of the odd bytes below depends on the character set, so it is fixed to UTF-8 for
    // the block numbers given.
    const TCharsetScope scope("UTF-8");
    // Memo blocks: 0 "6/a", 1 "b", 2 "7/x", a no-break space and "y", 3 "5/caf" and U+FFFD.
    const char* const start = "t4;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0y;w5/caf\xE9";
    // Types Text at the end of memo block Block.
    auto typeAt = [](int block, const char* text) {
        // Inserts the text through a cursor at the block's end, with no key events: a "\n" in Text
        // starts a new block.
        return [block, text](TRulesProperties& d) {
            QTextCursor c(d.EditWeights->document()->findBlockByNumber(block));
            c.movePosition(QTextCursor::EndOfBlock);
            c.insertText(QString::fromUtf8(text));
        };
    };
    using D = TRulesProperties;
    // Worked cases: a token typed as the UTF-8 "§" is stored as C2A7, while an untouched token
    // keeps the A7 it had. The line shown with U+FFFD is stored as EF BF BD once it is edited. The
    // match string holding a CR shows as two lines, so editing the second one stores "w6/a" plus a
    // weight-0 line "bc". A line break typed at the end adds only an empty last line, which stores
    // nothing.
    const RoundTrip cases[] = {
        {"tab stop", start, SetText(&D::TabStopEdit, "8"), "t8;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0y;w5/caf\xE9"},
        {"token", start, SetText(&D::CommentToken, "\xC2\xA7"),
         "t4;s1F40A00;m400E/C2A7;w6/a\rb;w7/x\xC2\xA0y;w5/caf\xE9"},
        {"token typed back as it was shown", start,
         [](D& d) {
             // The edit ends holding the text it showed, so the token keeps its original bytes:
             // the comparison is with what was shown, not with whether the edit was touched.
             const QString shown = d.CommentToken->text();
             d.CommentToken->setText("x");
             d.CommentToken->setText(shown);
         },
         start},
        {"the line that cannot be encoded back", start, typeAt(3, "s"),
         "t4;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0y;w5/caf\xEF\xBF\xBDs"},
        {"a no-break space stays one", start, typeAt(2, "z\xC2\xA0"),
         "t4;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0yz\xC2\xA0;w5/caf\xE9"},
        {"one line of a match string with a break", start, typeAt(1, "c"),
         "t4;s1F40A00;m400E/A7;w6/a;w0/bc;w7/x\xC2\xA0y;w5/caf\xE9"},
        {"a line added between", start, typeAt(2, "\n9/m"),
         "t4;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0y;w9/m;w5/caf\xE9"},
        {"a line added at the end", start, typeAt(3, "\n8/z"),
         "t4;s1F40A00;m400E/A7;w6/a\rb;w7/x\xC2\xA0y;w5/caf\xE9;w8/z"},
        {"a line break typed at the end", start, typeAt(3, "\n"), start},
        {"a line removed", start,
         [](D& d) {
             // The selection runs from the start of block 2 to the start of block 3, so block 2
             // goes together with its line break.
             QTextCursor c(d.EditWeights->document()->findBlockByNumber(2));
             c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             c.removeSelectedText();
         },
         "t4;s1F40A00;m400E/A7;w6/a\rb;w5/caf\xE9"},
        {"a line separator typed into a line", "w1/q", typeAt(0, "\xE2\x80\xA8" "2/r"), "t4;s1F40A00;mE;w1/q;w2/r"},
        {"the memo emptied", start, Memo(""), "t4;s1F40A00;m400E/A7"},
    };
    // The file is not checked here; these cases are about what the rules object holds after OK.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        TRulesObject rules = Named(c.start);
        ASSERT_EQ(Run(rules, c.edit), int(QDialog::Accepted));
        EXPECT_EQ(rules.SaveToString(), c.expected);
        EXPECT_TRUE(Ui.Messages.empty());
        Ui.Messages.clear();
    }
}

// A weight line whose text is still what the dialog showed keeps its rule,
// bytes and value, wherever it now lies: below a line the user typed above
// it in the usual way (a new weight typed at its start, then Return), after
// a Return at its start, moved elsewhere. Only a line edited in place is
// read back from its text.
TEST_F(RulesDialogTest, AnUntouchedWeightLineKeepsItsRuleWhereverItMoved) {
    // The block numbers below depend on how the odd byte is shown, so the character set is fixed.
    const TCharsetScope scope("UTF-8");
    // Memo blocks: 0 "3/keep", 1 "5/caf" and U+FFFD, 2 "-1/neg".
    const char* const start = "t4;s1F40A00;mE;w3/keep;w5/caf\xE9;wFFFFFFFF/neg";
    // Block N of the memo's document; a number past the end gives an invalid block.
    auto block = [](TRulesProperties& d, int n) { return d.EditWeights->document()->findBlockByNumber(n); };
    // Keys typed into the memo with the cursor at the start or the end of
    // block Block; "\r" is Return.
    auto typeAt = [block](int n, bool atEnd, const char* keys) {
        // Places the memo's own cursor at the start or the end of the block and sends real key
        // events, so the memo splits lines as it does for a typing user.
        return [block, n, atEnd, keys](TRulesProperties& d) {
            QTextCursor c(block(d, n));
            if (atEnd) c.movePosition(QTextCursor::EndOfBlock);
            d.EditWeights->setTextCursor(c);
            for (const char* k = keys; *k; ++k) {
                // Return is sent with "\r" as its text; the memo answers it by starting a new
                // block.
                if (*k == '\r')
                    SendKey(d.EditWeights, Qt::Key_Return, Qt::NoModifier, "\r");
                else
                    SendKey(d.EditWeights, Qt::Key(QChar(*k).toUpper().unicode()), Qt::NoModifier, QString(QChar(*k)));
            }
        };
    };
    // Block N cut out and put back before block At, as a cut and a paste
    // would (the text alone moves; the line it is pasted into splits).
    auto move = [block](int n, int at) {
        // Works on text alone: the moved line is cut out and inserted before block At, followed by
        // a new block break. The old block's identity is therefore not what keeps its rule.
        return [block, n, at](TRulesProperties& d) {
            const QTextBlock b = block(d, n);
            const QString text = b.text();
            QTextCursor c(d.EditWeights->document());
            // A block with a next block is cut with its own line break.
            if (b.next().isValid()) {
                c.setPosition(b.position());
                c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
            } else {
                // The last block has no break after it, so the cut takes the break before it. Its
                // length counts one separator position, hence the -1 on both ends.
                c.setPosition(b.position() - 1);
                c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            }
            c.removeSelectedText();
            // Inserting at the start of block At and then breaking leaves the moved text as its
            // own line above block At.
            QTextCursor p(block(d, at));
            p.insertText(text);
            p.insertBlock();
        };
    };
    // Lines whose text is unchanged keep their original rule wherever they end up, even the
    // accented one and the -1 weight. Only lines edited in place are read from their text: the
    // edited "-1/negx" comes back with weight 0, and the accented line turns its U+FFFD into EF BF
    // BD.
    const RoundTrip cases[] = {
        {"a weight typed at the start of the accented line, then Return", start, typeAt(1, false, "7/new\r"),
         "t4;s1F40A00;mE;w3/keep;w7/new;w5/caf\xE9;wFFFFFFFF/neg"},
        {"a weight typed at the start of the negative weight's line, then Return", start,
         typeAt(2, false, "7/new\r"), "t4;s1F40A00;mE;w3/keep;w5/caf\xE9;w7/new;wFFFFFFFF/neg"},
        {"a weight typed at the start of the first line, then Return", start, typeAt(0, false, "7/new\r"),
         "t4;s1F40A00;mE;w7/new;w3/keep;w5/caf\xE9;wFFFFFFFF/neg"},
        {"Return alone at the start of the accented line", start, typeAt(1, false, "\r"),
         "t4;s1F40A00;mE;w3/keep;w0/;w5/caf\xE9;wFFFFFFFF/neg"},
        {"Return at the start of the accented line, then a weight typed above", start,
         [&](TRulesProperties& d) {
             // Return at the start of the accented line leaves block 1 empty and pushes the
             // accented line to block 2; the typing that follows fills that empty block 1.
             typeAt(1, false, "\r")(d);
             typeAt(1, true, "7/new")(d);
         },
         "t4;s1F40A00;mE;w3/keep;w7/new;w5/caf\xE9;wFFFFFFFF/neg"},
        {"the negative weight's line moved to the top", start, move(2, 0),
         "t4;s1F40A00;mE;wFFFFFFFF/neg;w3/keep;w5/caf\xE9"},
        {"the accented line moved to the top", start, move(1, 0),
         "t4;s1F40A00;mE;w5/caf\xE9;w3/keep;wFFFFFFFF/neg"},
        {"the accented line edited in place", start, typeAt(1, true, "s"),
         "t4;s1F40A00;mE;w3/keep;w5/caf\xEF\xBF\xBDs;wFFFFFFFF/neg"},
        {"the negative weight's line edited in place", start, typeAt(2, true, "x"),
         "t4;s1F40A00;mE;w3/keep;w5/caf\xE9;w0/negx"},
        {"the accented line deleted", start,
         [block](TRulesProperties& d) {
             QTextCursor c(block(d, 1));
             c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             c.removeSelectedText();
         },
         "t4;s1F40A00;mE;w3/keep;wFFFFFFFF/neg"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        TRulesObject rules = Named(c.start);
        ASSERT_EQ(Run(rules, c.edit), int(QDialog::Accepted));
        EXPECT_EQ(rules.SaveToString(), c.expected);
        EXPECT_EQ(StoredRules(), c.expected);
        EXPECT_TRUE(Ui.Messages.empty());
        Ui.Messages.clear();
    }
}

// Each start is checked with the token edit's enabling and its palette, through two clicks of its
// check box; Cancel closes, so nothing is stored.
TEST_F(RulesDialogTest, TokenEditFollowsItsCheckBoxWhileOpen) {
    // An enabled token edit uses the Base colour of the application palette, a disabled one the
    // Button colour.
    const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    for (const char* start : {"", "m400E"}) {
        SCOPED_TRACE(start);
        TRulesObject rules = Named(start);
        // "m400E" turns token comments on; the empty string leaves them off.
        const bool on = *start != 0;
        Run(
            rules,
            [&](TRulesProperties& d) {
                auto isOn = [&](bool expected) {
                    EXPECT_EQ(d.CommentToken->isEnabled(), expected);
                    EXPECT_EQ(d.CommentToken->palette().color(QPalette::Active, QPalette::Base),
                              expected ? base : face);
                };
                isOn(on);
                d.TokenComments->click();
                isOn(!on);
                d.TokenComments->click();
                isOn(on);
            },
            [](TRulesProperties& d) { d.CancelBtn->click(); });
    }
}

// Two folders that cannot take the settings file. OK must still change the rules in memory and
// show one error that names the file.
TEST_F(RulesDialogTest, WriteErrorIsToldAndTheRulesStayInUse) {
    // The read-only folder holds a settings file of its own, so the test can also show that a
    // failed write leaves it intact.
    QDir(FDir.path()).mkpath("ro");
    const QString roFolder = FDir.filePath("ro");
    // A "folder" that is a file: no one, not even root, writes below it.
    QFile blocker(FDir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* what;
        QString folder;
    } cases[] = {{"folder is a file", FDir.filePath("blocker")}, {"read-only folder", roFolder}};
    QFile existing(roFolder + "/" + ViewerSettingsFile);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[Rules]\nDefault=t2\n");
    existing.close();
    // Owner may read and list but not write. The probe below shows whether that holds, since a
    // process run as root writes anyway.
    QFile::setPermissions(roFolder, QFile::ReadOwner | QFile::ExeOwner);
    const bool roHolds = !QFile(roFolder + "/probe").open(QIODevice::WriteOnly);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder == roFolder && !roHolds) continue;  // running as root
        // Sends the settings file into the case's folder.
        SetProfileFolderOverride(c.folder);
        Ui.Messages.clear();
        TRulesObject rules = Named("");
        // ASSERT on Accepted: a failed write does not stop OK from closing the dialog.
        ASSERT_EQ(Run(rules, SetText(&TRulesProperties::TabStopEdit, "7")), int(QDialog::Accepted));
        // The rules in memory changed although the file did not.
        EXPECT_EQ(rules.TabStop, 7);
        ASSERT_EQ(Ui.Messages.size(), 1u);
        EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
        EXPECT_TRUE(Ui.Messages[0].Text.startsWith("The settings file was not written:\n"));
        // The message names the full path the settings file would have had.
        EXPECT_TRUE(Ui.Messages[0].Text.contains(ProfileFilePath(ViewerSettingsFile)));
        EXPECT_TRUE(Ui.Messages[0].Text.endsWith("The changed rules apply until the program ends."));
    }
    // Write permission is given back so the file can be read and the temporary folder removed.
    QFile::setPermissions(roFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile check(roFolder + "/" + ViewerSettingsFile);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The file in the read-only folder kept its bytes.
    EXPECT_EQ(check.readAll(), "[Rules]\nDefault=t2\n");
}

// ---- cancel and the rest of the file --------------------------------------

TEST_F(RulesDialogTest, CancelEscAndCloseChangeNothing) {
    // Rules that set every control, so reverting any one of them shows up in SaveToString.
    const char* start = "t8;s3E81403;m3FB1F/2D2D;c480005;o1;w5/BEGIN";
    // Changes every edit, clicks every check box on every page, and switches the line termination,
    // so any control that leaks into the rules is caught.
    const Edit changeAll = [](TRulesProperties& d) {
        for (QLineEdit* e : {d.TabStopEdit, d.MinMatchEdit, d.ToleranceEdit, d.StartColEdit, d.StopColEdit})
            e->setText("3");
        for (QCheckBox* c : d.findChildren<QCheckBox*>()) c->click();
        d.CommentToken->setText("#");
        d.EditWeights->setPlainText("9/x");
        d.ConsistentTerm->click();
    };
    // Four ways to leave the dialog without OK; each must close it and store nothing.
    const std::pair<const char*, Edit> ways[] = {
        {"Cancel button", [](TRulesProperties& d) { d.CancelBtn->click(); }},
        {"Esc in an edit", [](TRulesProperties& d) { SendKey(d.MinMatchEdit, Qt::Key_Escape, Qt::NoModifier); }},
        {"Esc in the memo", [](TRulesProperties& d) { SendKey(d.EditWeights, Qt::Key_Escape, Qt::NoModifier); }},
        {"window closed", [](TRulesProperties& d) { d.close(); }},
    };
    // Without a file, ReadIni returns "<no file>" before and after, so the check also shows that
    // Cancel creates no file.
    for (bool withFile : {false, true}) {
        for (const auto& [what, finish] : ways) {
            SCOPED_TRACE(std::string(what) + (withFile ? " with a file" : " without a file"));
            QFile::remove(IniPath());
            if (withFile) WriteIni("[Rules]\r\nDefault=t2\r\n");
            const QByteArray before = ReadIni();
            TRulesObject rules = Named(start);
            // Rejected, and no longer visible, for every way.
            EXPECT_EQ(Run(rules, changeAll, finish), int(QDialog::Rejected));
            EXPECT_FALSE(FStillOpen);
            EXPECT_EQ(rules.SaveToString(), start);
            EXPECT_EQ(ReadIni(), before);
        }
    }
}

// Return in an edit presses the default OK button, storing the edited tolerance.
TEST_F(RulesDialogTest, EnterInAnEditIsOk) {
    TRulesObject rules = Named("");
    EXPECT_EQ(Run(rules, SetText(&TRulesProperties::ToleranceEdit, "900"),
                  [](TRulesProperties& d) { SendKey(d.ToleranceEdit, Qt::Key_Return, Qt::NoModifier, "\r"); }),
              int(QDialog::Accepted));
    EXPECT_EQ(rules.Tolerance(), 900);
    // The stored string matches the rules object, so Return went through the same save as a click
    // on OK.
    EXPECT_EQ(StoredRules(), rules.SaveToString());
}

// OK rewrites only its own key and keeps the other sections, keys, comments, spacing and non-ASCII
// bytes as written.
TEST_F(RulesDialogTest, OtherSectionsAndKeysKeepEveryByte) {
    // "[rules]" in lower case is taken as the Rules section, and a key "default" in lower case as
    // Default; the replaced line keeps the key's case as written.
    const QByteArray head =
        "; kept as written\r\n"
        "[Quenby Viewer]\r\n"
        "Font=Courier New;9\r\n"
        "SimilarColor = $00FF00 ; green\r\n"
        "Caf\xE9=\xE9t\xE9\r\n"
        "\r\n"
        "[rules]\r\n"
        "Other=t8;w5/x;y\r\n";
    // The last key of the Rules section, then a blank line and another section.
    const QByteArray tail =
        "Last = zzz\r\n"
        "\r\n"
        "[Directory Window]\r\n"
        "FlatButtons=0\r\n";
    // FlexibleTerm alone is set, so every case writes "t4;s1F40A00;mE;o1".
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"key replaced in place", head + "default=t2\r\n" + tail, head + "default=t4;s1F40A00;mE;o1\r\n" + tail},
        {"key added to its section", head + tail, head + "Last = zzz\r\nDefault=t4;s1F40A00;mE;o1\r\n" + tail.mid(12)},
        {"section added at the end", QByteArray("[Quenby Viewer]\r\nFont=Arial;9\r\n"),
         QByteArray("[Quenby Viewer]\r\nFont=Arial;9\r\n\r\n[Rules]\r\nDefault=t4;s1F40A00;mE;o1\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni(c.before);
        TRulesObject rules = Named("");
        ASSERT_EQ(Run(rules, [](TRulesProperties& d) { d.FlexibleTerm->click(); }), int(QDialog::Accepted));
        EXPECT_EQ(ReadIni(), c.after);
    }
}

// ---- keyboard -------------------------------------------------------------

TEST_F(RulesDialogTest, NumericEditsTakeDigitsAndBackspaceOnly) {
    // Each numeric edit refuses a letter, a minus, a space and an accented letter, takes a digit,
    // and obeys Backspace and Delete; Cancel closes, so nothing is stored.
    TRulesObject rules = Named("");
    Run(
        rules,
        [](TRulesProperties& d) {
            for (QLineEdit* e : {d.TabStopEdit, d.MinMatchEdit, d.ToleranceEdit, d.StartColEdit, d.StopColEdit}) {
                SCOPED_TRACE(e == d.TabStopEdit ? "tab stop" : "other");
                e->setText("1");
                // Cursor at the end, so typed keys append.
                e->end(false);
                SendKey(e, Qt::Key_A, Qt::NoModifier, "a");
                SendKey(e, Qt::Key_Minus, Qt::NoModifier, "-");
                SendKey(e, Qt::Key_Space, Qt::NoModifier, " ");
                SendKey(e, Qt::Key_E, Qt::ShiftModifier, QString(QChar(0xE9)));
                EXPECT_EQ(e->text(), "1");
                SendKey(e, Qt::Key_7, Qt::NoModifier, "7");
                EXPECT_EQ(e->text(), "17");
                SendKey(e, Qt::Key_Backspace, Qt::NoModifier, "\b");
                EXPECT_EQ(e->text(), "1");
                // Left puts the cursor before the "1", which Delete then removes.
                SendKey(e, Qt::Key_Left, Qt::NoModifier);
                SendKey(e, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
                EXPECT_EQ(e->text(), "");
            }
            // The tab stop takes two typed digits.
            d.TabStopEdit->clear();
            // The key code stays Key_1 while the text varies; the edit goes by the text, and the
            // third digit is refused.
            for (const char* k : {"1", "2", "3"}) SendKey(d.TabStopEdit, Qt::Key_1, Qt::NoModifier, k);
            EXPECT_EQ(d.TabStopEdit->text(), "12");
            // Other edits take letters.
            d.TokenComments->click();
            SendKey(d.CommentToken, Qt::Key_A, Qt::NoModifier, "a");
            EXPECT_EQ(d.CommentToken->text(), "a");
        },
        [](TRulesProperties& d) { d.CancelBtn->click(); });
}

// Ctrl+Tab goes to the next page and Ctrl+Shift+Tab (as Backtab or as Tab) to the previous,
// wrapping at both ends, from whatever control has the key.
TEST_F(RulesDialogTest, CtrlTabCyclesThePagesFromAnyControl) {
    TRulesObject rules = Named("");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* what;
        int page;
        // When null, the key goes to a control chosen for the page in the loop below.
        QWidget* (*target)(TRulesProperties&);  // null: a control of the page
        int key;
        Qt::KeyboardModifiers mods;
        int expected;
    } cases[] = {
        {"next from a numeric edit", 0, [](TRulesProperties& d) -> QWidget* { return d.TabStopEdit; }, Qt::Key_Tab,
         ctrl, 1},
        {"previous wraps to the last", 0, nullptr, Qt::Key_Backtab, ctrlShift, 3},
        {"previous as Ctrl+Shift+Tab", 2, nullptr, Qt::Key_Tab, ctrlShift, 1},
        {"next wraps to the first", 3, nullptr, Qt::Key_Tab, ctrl, 0},
        {"next from the memo", 2, nullptr, Qt::Key_Tab, ctrl, 3},
        {"Ctrl+Alt+Tab is next", 1, nullptr, Qt::Key_Tab, ctrl | Qt::AltModifier, 2},
        {"Tab alone changes no page", 1, nullptr, Qt::Key_Tab, Qt::NoModifier, 1},
    };
    Run(
        rules,
        [&](TRulesProperties& d) {
            // The memo gets text so that a tab inserted by the key would show in it.
            d.EditWeights->setPlainText("5/x");
            for (const Case& c : cases) {
                SCOPED_TRACE(c.what);
                d.Notebook->setCurrentIndex(c.page);
                // The memo for page 2, the stop column for page 3, the tab bar otherwise.
                QWidget* target = c.page == 2   ? static_cast<QWidget*>(d.EditWeights)
                                  : c.page == 3 ? static_cast<QWidget*>(d.StopColEdit)
                                                : static_cast<QWidget*>(d.Notebook->tabBar());
                if (c.target) target = c.target(d);
                SendKey(target, c.key, c.mods, "\t");
                EXPECT_EQ(d.Notebook->currentIndex(), c.expected);
            }
            // Neither the memo nor the tab stop took a tab character from the keys.
            EXPECT_EQ(d.EditWeights->toPlainText(), "5/x");
            EXPECT_EQ(d.TabStopEdit->text(), "4");
        },
        [](TRulesProperties& d) { d.CancelBtn->click(); });
}

// ---- with the viewer ------------------------------------------------------

TEST_F(RulesDialogTest, ViewerRulesAreSavedWhereTheViewerReadsThem) {
    // Written before the viewer is built, so the viewer loads t8 as its rules at construction.
    WriteIni("[Rules]\nDefault=t8\n");
    std::string saved;
    QString caption;
    {
        TViewerForm v;
        // The dialog edits the viewer's own rules object, not a copy.
        TRulesObject* rules = v.FComparison->Rules.get();
        // With the viewer as parent the caption names the rules, "Default" included.
        TRulesProperties dlg(rules, &v);
        Ui.OnDialog = [&](QDialog& d) {
            auto& r = dynamic_cast<TRulesProperties&>(d);
            r.show();
            caption = r.windowTitle();
            EXPECT_EQ(r.TabStopEdit->text(), "8");
            r.ToleranceEdit->setText("900");
            r.EditWeights->setPlainText("20/function");
            r.OkBtn->click();
            return r.result();
        };
        ASSERT_EQ(ui::ExecDialog(dlg), int(QDialog::Accepted));
        EXPECT_EQ(caption, "File Comparison Rules - Default");
        // Worked values: a tolerance of 900 is stored as 384 (0x384 = 900), and a weight of 20 as
        // 14.
        EXPECT_EQ(rules->SaveToString(), "t8;s3840A00;mE;w14/function");
        saved = rules->SaveToString();
    }
    // The first viewer is gone; a new one reads the rules back from the file.
    TViewerForm next;
    EXPECT_EQ(next.FComparison->Rules->SaveToString(), saved);
}

// ClampedInt reads a decimal number and clamps it into Min to Max.
TEST(ClampedInt, ReadsDecimalAndClamps) {
    // Blank text, non-numbers and trailing junk such as "5x" give Min. Spaces around the digits
    // are accepted. A number past the int range gives Max, and leading zeros are read as decimal.
    struct Case {
        const char* s;
        int min, max, expected;
    } cases[] = {
        {"5", 1, 50, 5},
        {"0", 1, 50, 1},
        {"", 1, 50, 1},
        {"", 0, 9, 0},
        {"x", 0, 9, 0},
        {"5x", 0, 9, 0},
        {" 7 ", 0, 9, 7},
        {"-3", 0, 9, 0},
        {"99", 1, 50, 50},
        {"2147483647", 0, INT_MAX, INT_MAX},
        {"2147483648", 0, INT_MAX, INT_MAX},
        {"99999999999999999999999", 1, 65535, 65535},
        {"00012", 0, 65535, 12},
    };
    // The failing input is streamed after the values so a failure names it.
    for (const Case& c : cases) EXPECT_EQ(ClampedInt(c.s, c.min, c.max), c.expected) << c.s;
}

}  // namespace
