// The "Viewer Options" dialog: what it shows of the viewer, its sample and
// colour boxes, its font and colour pickers, and what OK, Apply and Cancel
// hand back to the viewer.
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "ViewerOptionsDialog.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "../viewer_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>

#include <functional>
#include <optional>

namespace {

// Runs the viewer's options command; the script works the dialog while it
// is open, and the font and colour pickers answer as told (or are cancelled).
struct OptionsRun {
    // The script runs while the options dialog is shown, and whichever button it clicks decides
    // the result read back afterwards; with no script the dialog is left as it opened.
    std::function<void(TViewerProperties&)> Script;
    // When empty, the font picker is rejected; when set, the picker is moved to this font and
    // accepted.
    std::optional<QFont> Font;
    // The font picker is confirmed on the font it opened with.
    bool KeepOfferedFont = false;
    // When empty, the colour picker is rejected; when set, it is moved to this colour and
    // accepted.
    std::optional<QColor> Color;
    // Stays -1 if the options dialog never reaches the handler.
    int Result = -1;
    // Titles of every dialog opened during the run, in order, copied from the scripted UI once the
    // command returns.
    std::vector<QString> Titles;
    // May differ from Font in family or weight when the machine lacks the requested face, so later
    // checks compare against this rather than Font.
    QFont Given;
    QFont Offered;  // what the font picker opened with

    // The handler tells the dialogs apart by type: font picker first, then colour picker, and
    // anything else is taken to be the options dialog. Pickers opened from inside the script are
    // answered by the same handler.
    void Run(TViewerForm& v) {
        ui::TScriptedUi scripted;
        scripted.OnDialog = [this](QDialog& d) {
            if (auto* f = dynamic_cast<QFontDialog*>(&d)) {
                // Recorded before any change, so it shows the face the picker opened with even
                // when Font is also set.
                Offered = f->currentFont();
                if (KeepOfferedFont) {
                    // KeepOfferedFont wins over Font: the picker is accepted untouched.
                    f->accept();
                    return f->result();
                }
                // Cast to int so every branch of the lambda returns the same type as result().
                if (!Font) return int(QDialog::Rejected);
                f->setCurrentFont(*Font);
                // What the dialog offers of it on this machine.
                Given = f->currentFont();
                f->accept();
                return f->result();
            }
            if (auto* c = dynamic_cast<QColorDialog*>(&d)) {
                if (!Color) return int(QDialog::Rejected);
                c->setCurrentColor(*Color);
                c->accept();
                return c->result();
            }
            // A reference dynamic_cast throws std::bad_cast if some other kind of dialog turns up,
            // which fails the test loudly.
            auto& p = dynamic_cast<TViewerProperties&>(d);
            // As the modal run shows it.
            p.show();
            if (Script) Script(p);
            // Read after the script, so the OK or Cancel click it made decides the value.
            Result = p.result();
            p.hide();
            return Result;
        };
        // The command opens its dialog through the scripted UI, so the handler above runs inside
        // this call.
        v.SetPropertiesBtnClick();
        Titles = scripted.DialogTitles;
    }
};

// TColor keeps red in the low byte, green in the next, and blue in the third. For example,
// 0x0000FF gives QColor(255, 0, 0) and 0x654321 gives QColor(0x21, 0x43, 0x65).
QColor Rgb(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One sample row painted by the dialog, 360 by 16 pixels, in crisp text.
QImage SampleRow(TViewerProperties& p, int index, bool selected = false) {
    // The swatch font is switched to no antialiasing and left that way, so every later row from
    // this dialog is drawn with exact colours.
    QFont f = p.Swatch->font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.Swatch->setFont(f);
    QImage img(360, 16, QImage::Format_RGB32);
    // Magenta marks any pixel the row drawing leaves untouched.
    img.fill(Qt::magenta);
    QPainter painter(&img);
    // The whole image is passed as the item rectangle, so x = 180 is the middle of the row.
    p.SwatchDrawItem(painter, index, img.rect(), selected);
    return img;
}

using ViewerOptionsTest = ViewerFixture;

}  // namespace

// Only exact table entries are found: a near colour such as (1, 2, 3) gives -1, as do the system
// colours, whatever they resolve to. For example, RGBColor(0, 0, 128) gives 4.
TEST(ViewerOptions, ColorIndexFindsOnlyTheSixteenColours) {
    struct Case {
        TColor color;
        int index;
    } cases[] = {
        {RGBColor(0, 0, 0), 0},         {RGBColor(0, 0, 128), 4},   {RGBColor(192, 192, 192), 8},
        {RGBColor(255, 0, 0), 9},       {RGBColor(0, 0, 255), 12},  {RGBColor(255, 255, 255), 15},
        {RGBColor(1, 2, 3), -1},        {clWindowText, -1},         {clWindow, -1},
    };
    // Printed in hex on failure, so the packed bytes can be read.
    for (const Case& c : cases) EXPECT_EQ(ColorIndex(c.color), c.index) << std::hex << c.color;
}

// Each case sets the viewer's colours, missing-side style, lines and selection style, then checks
// what the dialog shows on opening.
TEST_F(ViewerOptionsTest, OpensShowingTheViewersSettings) {
    struct Case {
        const char* name;
        TColor font, similar, different;
        uint8_t missingStyle;
        uint8_t windowsVersion;
        bool horizLines;
        int selectStyle;
        // Expected choices of the font, similar and different colour boxes; -1 where the viewer's
        // colour is none of the sixteen, for example clWindowText or 0x123456.
        int box5, box6, box7;
        // MissingStyle 0, 1 and 2 select blank, crosshatch and colour in these cases. Crosshatch
        // is enabled only in the cases with WindowsVersion 3, yet it stays checked when stored
        // under version 4.
        bool blank, crosshatch, color, crosshatchEnabled;
    } cases[] = {
        {"defaults", RGBColor(0, 0, 0), 0xFF0000, 0x0000FF, 2, 3, false, 0, 0, 12, 9, false, false, true, true},
        {"system and odd colours, crosshatch", clWindowText, 0x123456, RGBColor(0, 255, 0), 1, 3, true, 1, -1, -1, 10,
         false, true, false, true},
        {"crosshatch stored on another platform", RGBColor(0, 0, 128), RGBColor(128, 0, 0), RGBColor(255, 255, 255), 1,
         4, false, 0, 4, 1, 15, false, true, false, false},
        {"blank", RGBColor(0, 0, 0), 0xFF0000, 0x0000FF, 0, 2, false, 5, 0, 12, 9, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerForm v;
        TFontSpec font = v.FListFont;
        font.Color = c.font;
        v.SetListFont(font);
        v.FSimilarColor = c.similar;
        v.FDifferentColor = c.different;
        // The missing colour is not in the table, so the check on SelectedMissingColor shows the
        // dialog copied it exactly rather than picking a box entry.
        v.FMissingColor = RGBColor(10, 20, 30);
        v.FMissingStyle = c.missingStyle;
        v.FHorizLines = c.horizLines;
        v.FDiffSelectStyle = c.selectStyle;
        // WindowsVersion is global, so it is put back to 3 after the loop for the tests that
        // follow.
        WindowsVersion = c.windowsVersion;
        OptionsRun run;
        run.Script = [&](TViewerProperties& p) {
            EXPECT_EQ(p.Notebook->currentIndex(), 0);
            EXPECT_EQ(p.Notebook->tabText(0), QStringLiteral("Appearance"));
            EXPECT_EQ(p.ComboBox5->currentIndex(), c.box5);
            EXPECT_EQ(p.ComboBox6->currentIndex(), c.box6);
            EXPECT_EQ(p.ComboBox7->currentIndex(), c.box7);
            EXPECT_EQ(p.BlankOption->isChecked(), c.blank);
            EXPECT_EQ(p.CrosshatchOption->isChecked(), c.crosshatch);
            EXPECT_EQ(p.ColorOption->isChecked(), c.color);
            EXPECT_EQ(p.CrosshatchOption->isEnabled(), c.crosshatchEnabled);
            EXPECT_EQ(p.SelectColorBtn->isEnabled(), c.color);
            EXPECT_EQ(p.HorizLinesOption->isChecked(), c.horizLines);
            // Stored styles above 1 show no selection, for example 5 gives -1.
            EXPECT_EQ(p.SelectionStyleIndex(), c.selectStyle <= 1 ? c.selectStyle : -1);
            EXPECT_EQ(SelectedMissingColor, RGBColor(10, 20, 30));
            EXPECT_EQ(FontToString(p.SwatchFont()), FontToString(font));
            // Rows of the default font, as opened, are 16 pixels high.
            EXPECT_EQ(p.SwatchItemHeight(), 16);
            EXPECT_EQ(p.Swatch->visualItemRect(p.Swatch->item(1)).height(), 16);
        };
        // The script clicks neither OK nor Apply, so the dialog closes without passing anything
        // back.
        run.Run(v);
        EXPECT_EQ(run.Titles, std::vector<QString>{QStringLiteral("Viewer Options")});
        // Closed otherwise than by OK: nothing reaches the viewer.
        EXPECT_EQ(v.FMissingColor, RGBColor(10, 20, 30));
        EXPECT_EQ(v.FDiffSelectStyle, c.selectStyle);
    }
    WindowsVersion = 3;
}

TEST_F(ViewerOptionsTest, ColourBoxesOfferTheSixteenColoursAsSampleText) {
    TViewerForm v;
    TViewerProperties p(&v);
    p.show();
    // The first box's items are 15 pixels high and the other two are 16.
    const int heights[3] = {15, 16, 16};
    QComboBox* boxes[3] = {p.ComboBox5, p.ComboBox6, p.ComboBox7};
    for (int b = 0; b < 3; ++b) {
        ASSERT_EQ(boxes[b]->count(), 16);
        // The item text is the index itself; the drawing routine turns it into sample text in that
        // colour.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(boxes[b]->itemText(i), QString::number(i));
        // Twenty visible items is more than the sixteen entries, so the whole list opens without
        // scrolling.
        EXPECT_EQ(boxes[b]->maxVisibleItems(), 20);
        QStyleOptionViewItem option;
        EXPECT_EQ(boxes[b]->itemDelegate()->sizeHint(option, boxes[b]->model()->index(3, 0)).height(), heights[b]);
    }
    // The drawn item is expected to fill its rectangle, including the bottom-right corner, with
    // the viewer list's base colour.
    const QColor background = v.FListBox->palette().color(QPalette::Base);
    for (int index : {2, 9, 12}) {
        SCOPED_TRACE(index);
        QImage img(120, 16, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        QPainter painter(&img);
        QFont f = p.ComboBox5->font();
        f.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(f);
        p.ComboBoxDrawItem(painter, index, img.rect());
        painter.end();
        EXPECT_TRUE(HasColor(img, img.rect(), Rgb(StandardColors[index])));
        EXPECT_EQ(img.pixelColor(119, 15), background);
        // No magenta left means the drawing covered every pixel of the rectangle.
        EXPECT_FALSE(HasColor(img, img.rect(), Qt::magenta));
    }
    // The closed box shows its choice the same way (in crisp text, so that
    // the exact colour is drawn whatever fonts earlier tests loaded).
    QFont crisp = p.ComboBox7->font();
    crisp.setStyleStrategy(QFont::NoAntialias);
    p.ComboBox7->setFont(crisp);
    p.ComboBox7->setCurrentIndex(9);
    // grab() renders the closed box, so this checks the drawing of the current choice, not of the
    // popup list.
    EXPECT_TRUE(HasColor(p.ComboBox7->grab().toImage(), p.ComboBox7->rect(), Rgb(StandardColors[9])));
}

TEST_F(ViewerOptionsTest, SampleFillsTheMissingSideAsChosen) {
    struct Case {
        const char* name;
        // Pointer to member, so each case names which radio button to check on a fresh dialog.
        QRadioButton* TViewerProperties::*option;
        bool hatch, solid;
    } cases[] = {
        {"blank", &TViewerProperties::BlankOption, false, false},
        {"crosshatch", &TViewerProperties::CrosshatchOption, true, false},
        {"colour", &TViewerProperties::ColorOption, false, true},
    };
    const TColor window = ColorToRGB(clWindow);
    // Each channel is 255 minus the window's channel, so a window of (240, 240, 240) gives a hatch
    // of (15, 15, 15).
    const QColor inverse(255 - (window & 0xFF), 255 - ((window >> 8) & 0xFF), 255 - ((window >> 16) & 0xFF));
    const QColor missing(10, 20, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerForm v;
        v.FMissingColor = RGBColor(10, 20, 30);
        TViewerProperties p(&v);
        p.show();
        (p.*c.option)->setChecked(true);
        EXPECT_EQ(p.SelectColorBtn->isEnabled(), c.solid);
        // Rows 1 and 2 have no left side, which is where the missing-side fill is drawn.
        for (int row : {1, 2}) {
            const QImage img = SampleRow(p, row);
            // The left half stops at x = 177, short of the divider at x = 180.
            const QRect leftHalf(0, 0, 178, 16);
            EXPECT_EQ(HasColor(img, leftHalf, inverse), c.hatch) << row;
            // The centre of the left half is filled with the missing colour only in the colour
            // style.
            EXPECT_EQ(img.pixelColor(90, 8) == missing, c.solid) << row;
            // The right half never takes the missing colour, whatever the style.
            EXPECT_FALSE(HasColor(img, QRect(182, 0, 178, 16), missing)) << row;
        }
        // Rows with both sides keep their left half clear.
        EXPECT_FALSE(HasColor(SampleRow(p, 0), QRect(0, 0, 178, 16), missing));
    }
}

TEST_F(ViewerOptionsTest, SampleColoursFollowTheBoxesAndLinesTheCheckBox) {
    TViewerForm v;
    TViewerProperties p(&v);
    p.show();
    // Index 2 sets the font colour, 4 the similar colour and 5 the different colour.
    p.ComboBox5->setCurrentIndex(2);  // green
    p.ComboBox6->setCurrentIndex(4);  // navy
    p.ComboBox7->setCurrentIndex(5);  // purple
    const QColor green(0, 128, 0), navy(0, 0, 128), purple(128, 0, 128);
    const QRect all(0, 0, 360, 16), right(181, 0, 179, 16);

    // Row 0 is in the font colour along its whole width; rows 1 and 2 show their right side in the
    // different colour.
    EXPECT_TRUE(HasColor(SampleRow(p, 0), all, green));
    EXPECT_TRUE(HasColor(SampleRow(p, 1), right, purple));
    EXPECT_TRUE(HasColor(SampleRow(p, 2), right, purple));
    // The product name and the slogan: shared ends similar, middles different.
    const QImage row3 = SampleRow(p, 3);
    EXPECT_TRUE(HasColor(row3, QRect(0, 0, 180, 16), navy));
    EXPECT_TRUE(HasColor(row3, QRect(0, 0, 180, 16), purple));
    EXPECT_TRUE(HasColor(row3, right, navy));
    EXPECT_TRUE(HasColor(row3, right, purple));
    EXPECT_FALSE(HasColor(row3, all, green));
    // A selected row is drawn in the highlight text colour.
    const QImage selected = SampleRow(p, 0, true);
    // The selected row replaces the font colour entirely.
    EXPECT_FALSE(HasColor(selected, all, green));
    EXPECT_TRUE(HasColor(selected, all, p.Swatch->palette().color(QPalette::HighlightedText)));

    // The divider at the middle; lines along the tops of the block starts.
    const QColor form = p.palette().color(QPalette::Window);
    // The divider is silver when the form colour matches the swatch base or is white, and grey
    // (128, 128, 128) otherwise.
    const QColor line = form == p.Swatch->palette().color(QPalette::Base) || form == QColor(Qt::white)
                            ? QColor(192, 192, 192)
                            : QColor(128, 128, 128);
    // Pixel column 180, the middle of the row, holds the divider.
    EXPECT_EQ(SampleRow(p, 0).pixelColor(180, 8), line);
    for (bool lines : {false, true}) {
        p.HorizLinesOption->setChecked(lines);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(SampleRow(p, row).pixelColor(100, 0) == line, lines && (row == 1 || row == 3))
                << lines << row;
    }
}

TEST_F(ViewerOptionsTest, OkAndApplyCopyEveryOptionAndCancelKeepsWhatApplyCopied) {
    enum class End { Ok, ApplyThenCancel, Cancel };
    struct Case {
        const char* name;
        End end;
        bool applied;
        // OK leaves result 1; Cancel leaves 2 whether or not Apply came before it.
        int result;
    } cases[] = {
        {"OK", End::Ok, true, 1},
        {"Apply, then Cancel", End::ApplyThenCancel, true, 2},
        {"Cancel", End::Cancel, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerForm v;
        v.FMissingColor = RGBColor(10, 20, 30);
        OptionsRun run;
        // The colour picker answers (1, 2, 3), which is none of the sixteen.
        run.Color = QColor(1, 2, 3);
        bool stayedOpen = false;
        run.Script = [&](TViewerProperties& p) {
            p.ComboBox5->setCurrentIndex(9);
            p.ComboBox6->setCurrentIndex(2);
            p.ComboBox7->setCurrentIndex(13);
            p.ColorOption->setChecked(true);
            // The picker only changes the dialog's copy; the viewer keeps its colour until OK or
            // Apply.
            p.SelectColorBtn->click();
            EXPECT_EQ(SelectedMissingColor, RGBColor(1, 2, 3));
            EXPECT_EQ(v.FMissingColor, RGBColor(10, 20, 30));
            p.HorizLinesOption->setChecked(true);
            p.SetSelectionStyleIndex(1);
            if (c.end == End::Ok) p.OKBtn->click();
            if (c.end == End::ApplyThenCancel) {
                p.ApplyBtn->click();
                // Apply passes the choices on without closing the dialog.
                stayedOpen = p.isVisible();
                // Changed after Apply: Cancel drops only this.
                p.ComboBox6->setCurrentIndex(3);
                p.CrosshatchOption->setChecked(true);
            }
            if (c.end != End::Ok) p.CancelBtn->click();
        };
        run.Run(v);
        EXPECT_EQ(run.Result, c.result);
        if (c.end == End::ApplyThenCancel) {
            EXPECT_TRUE(stayedOpen);
        }
        EXPECT_EQ(run.Titles,
                  (std::vector<QString>{QStringLiteral("Viewer Options"), QColorDialog().windowTitle()}));
        // Boxes 9, 2 and 13 stand for (255, 0, 0), (0, 128, 0) and (255, 0, 255). After Apply then
        // Cancel, these applied values stay, while the later box 3 and crosshatch changes are
        // dropped.
        EXPECT_EQ(v.FListFont.Color, c.applied ? RGBColor(255, 0, 0) : RGBColor(0, 0, 0));
        // The viewer's list repaints in the new font colour at once.
        EXPECT_EQ(v.FListBox->palette().color(QPalette::Text), c.applied ? QColor(255, 0, 0) : QColor(0, 0, 0));
        EXPECT_EQ(v.FSimilarColor, c.applied ? RGBColor(0, 128, 0) : 0xFF0000);
        EXPECT_EQ(v.FDifferentColor, c.applied ? RGBColor(255, 0, 255) : 0x0000FF);
        EXPECT_EQ(v.FMissingColor, c.applied ? RGBColor(1, 2, 3) : RGBColor(10, 20, 30));
        // Style 2 in every case: it is the viewer's starting style, the colour option chosen here,
        // and the crosshatch set after Apply never arrives.
        EXPECT_EQ(v.FMissingStyle, 2);
        EXPECT_EQ(v.FHorizLines, c.applied);
        EXPECT_EQ(v.FDiffSelectStyle, c.applied ? 1 : 0);
    }
}

// A colour box left without a choice (the viewer's colour is none of the
// sixteen) keeps that colour instead of reading outside the table.
TEST_F(ViewerOptionsTest, ABoxWithoutAChoiceLeavesItsColourAsItWas) {
    TViewerForm v;
    TFontSpec font = v.FListFont;
    font.Color = clWindowText;
    v.SetListFont(font);
    v.FSimilarColor = 0x123456;
    v.FDifferentColor = 0x654321;
    OptionsRun run;
    // A failed ASSERT returns from this lambda only, so OK is never clicked and the viewer keeps
    // its old values.
    run.Script = [](TViewerProperties& p) {
        ASSERT_EQ(p.ComboBox5->currentIndex(), -1);
        ASSERT_EQ(p.ComboBox6->currentIndex(), -1);
        ASSERT_EQ(p.ComboBox7->currentIndex(), -1);
        // The sample shows what applying keeps.
        EXPECT_TRUE(HasColor(SampleRow(p, 1), QRect(181, 0, 179, 16), QColor(0x21, 0x43, 0x65)));
        // Index 3 stands for RGBColor(128, 128, 0), as the check below expects.
        p.ComboBox6->setCurrentIndex(3);
        p.OKBtn->click();
    };
    run.Run(v);
    EXPECT_EQ(v.FListFont.Color, clWindowText);
    EXPECT_EQ(v.FSimilarColor, RGBColor(128, 128, 0));
    EXPECT_EQ(v.FDifferentColor, 0x654321);
}

TEST_F(ViewerOptionsTest, ANewFontResizesTheSampleAndTheViewerAtOnce) {
    ui::TScriptedUi outer;
    TViewerForm v;
    Show(v);
    QByteArray left, right;
    // 150 long lines per side give scroll ranges that depend on the font.
    for (int i = 0; i < 150; ++i) {
        left += QByteArray(120, 'a') + QByteArray::number(i) + "\r\n";
        right += QByteArray(120, 'b') + QByteArray::number(i) + "\r\n";
    }
    AttachAndRun(v, left, right);
    v.GoToItem(3, false);
    // Kept to show that each value changes as soon as OK is clicked.
    const int oldGutter = v.FGutterWidth, oldRows = v.FVisibleRows, oldMax = v.ScrollBar->maximum();

    OptionsRun run;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPointSize(20);
    chosen.setBold(true);
    run.Font = chosen;
    run.Script = [](TViewerProperties& p) {
        p.ComboBox5->setCurrentIndex(12);
        p.Font2->click();
        // One pixel taller than the rows the dialog opened with.
        EXPECT_EQ(p.SwatchItemHeight(), 27 + 5);
        EXPECT_EQ(p.Swatch->visualItemRect(p.Swatch->item(1)).height(), 27 + 5);
        // The colour boxes take the new font too, at 27 pixels for 20-point type.
        EXPECT_EQ(p.ComboBox5->font().pixelSize(), 27);
        p.OKBtn->click();
    };
    run.Run(v);

    // The family is compared with what the picker actually gave, since the machine may substitute
    // another face.
    EXPECT_EQ(v.FListFont.Name, run.Given.family());
    EXPECT_EQ(v.FListFont.Size, 20);
    EXPECT_EQ(v.FListFont.Bold, run.Given.bold());
    // The matching colour box, not the font dialog, decides the colour.
    EXPECT_EQ(v.FListFont.Color, RGBColor(0, 0, 255));
    const QFontMetrics fm(v.FListBox->font());
    // Viewer rows are 27 + 4 = 31 pixels, one less than the dialog's sample rows.
    EXPECT_EQ(v.FListBox->ItemHeight(), 27 + 4);
    // Gutter, rows, line details and horizontal ranges follow the font now,
    // not at the next resize.
    EXPECT_EQ(v.FGutterWidth, fm.horizontalAdvance(u'1') * 4);
    EXPECT_NE(v.FGutterWidth, oldGutter);
    EXPECT_EQ(v.FTextOffset, v.FGutterWidth + 4);
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The line-details panel holds two lines of 31 + 2 pixels, plus 9 pixels and a horizontal
    // scroll bar.
    EXPECT_EQ(v.LineViewPanel->height(), 2 * (31 + 2) + 9 + extent);
    EXPECT_LT(v.FVisibleRows, oldRows);
    // Counted in the list as the taller line-details panel leaves it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Integer division: only whole rows are counted.
    EXPECT_EQ(v.FVisibleRows, v.FListBox->viewport()->height() / 31);
    EXPECT_EQ(v.FLineHeight, 33);
    const int w = fm.horizontalAdvance(u'T');
    // Each half shows (viewport width minus both text offsets) / 2 pixels of text, counted in 'T'
    // widths. The maximum is the longest line less that many characters plus one, and never less
    // than 50.
    EXPECT_EQ(v.ScrollBar->maximum(),
              std::max(50, v.FMaxLineLength - (v.FListBox->viewport()->width() - 2 * v.FTextOffset) / (2 * w) + 1));
    EXPECT_NE(v.ScrollBar->maximum(), oldMax);
    // The line view's range plus its page width covers the longest line measured in 't' widths.
    EXPECT_EQ(v.FLineView->horizontalScrollBar()->maximum() + v.FLineView->viewport()->width(),
              fm.horizontalAdvance(u't') * v.FMaxLineLength);
}

TEST_F(ViewerOptionsTest, FontDialogCancelledChangesNothing) {
    TViewerForm v;
    OptionsRun run;
    // No Font is set, so the picker is rejected and the sample keeps the default Courier New 9
    // with 16-pixel rows.
    run.Script = [](TViewerProperties& p) {
        p.Font2->click();
        EXPECT_EQ(p.SwatchItemHeight(), 16);
        EXPECT_EQ(FontToString(p.SwatchFont()), QStringLiteral("Courier New;9"));
        p.OKBtn->click();
    };
    run.Run(v);
    EXPECT_EQ(FontToString(v.FListFont), QStringLiteral("Courier New;9"));
    EXPECT_EQ(v.FListBox->ItemHeight(), 16);
}

// The font picker opens on the face the rows are drawn with (the machine may
// lack the named family, or call its regular face "Book"); confirmed as it
// opened, the rows keep their font exactly.
TEST_F(ViewerOptionsTest, FontPickerOpensOnTheDrawnFaceAndOkKeepsIt) {
    for (const char* spec : {"Courier New;9", "DejaVu Sans Mono;10", "DejaVu Sans Mono;11;B", "Arial;12;I"}) {
        SCOPED_TRACE(spec);
        TViewerForm v;
        TFontSpec font;
        StringToFont(QString::fromLatin1(spec), font);
        v.SetListFont(font);
        const QString before = FontToString(v.FListFont);
        // QFontInfo gives the face actually resolved on this machine, which may differ from the
        // family named in the spec.
        const QFontInfo drawn(v.FListBox->font());
        const int rowHeight = v.FListBox->ItemHeight();

        OptionsRun run;
        // The picker is confirmed unchanged, so OK should hand back exactly the font the viewer
        // already had.
        run.KeepOfferedFont = true;
        run.Script = [](TViewerProperties& p) {
            p.Font2->click();
            p.OKBtn->click();
        };
        run.Run(v);

        const QFontInfo offered(run.Offered);
        // Compared as std::string so a failure prints readable names.
        EXPECT_EQ(offered.family().toStdString(), drawn.family().toStdString());
        EXPECT_EQ(offered.styleName().toStdString(), drawn.styleName().toStdString());
        EXPECT_EQ(offered.italic(), drawn.italic());
        EXPECT_EQ(offered.bold(), drawn.bold());
        // The point size comes from the spec, not from the resolved face.
        EXPECT_EQ(run.Offered.pointSize(), font.Size);

        // The stored spec string is unchanged, even where the drawn family differs from the named
        // one.
        EXPECT_EQ(FontToString(v.FListFont).toStdString(), before.toStdString());
        EXPECT_EQ(v.FListBox->ItemHeight(), rowHeight);
        const QFontInfo after(v.FListBox->font());
        EXPECT_EQ(after.family().toStdString(), drawn.family().toStdString());
        EXPECT_EQ(after.styleName().toStdString(), drawn.styleName().toStdString());
        EXPECT_EQ(after.fixedPitch(), drawn.fixedPitch());
    }
}

TEST_F(ViewerOptionsTest, CtrlTabCyclesTheNotebookPages) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int page;
    } cases[] = {
        {"Ctrl+Tab", {{Qt::Key_Tab, Qt::ControlModifier}}, 1},
        {"past the last page", {{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Tab, Qt::ControlModifier},
                                {Qt::Key_Tab, Qt::ControlModifier}}, 0},
        {"Ctrl+Shift+Tab before the first page", {{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}, 2},
        {"Ctrl+Alt+Shift+Tab goes forward", {{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier}}, 1},
        {"Tab alone moves the focus only", {{Qt::Key_Tab, Qt::NoModifier}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewerForm v;
        TViewerProperties p(&v);
        // The dialog is given two extra pages so that moving forward, backward and wrapping can be
        // seen.
        p.Notebook->addTab(new QWidget, QStringLiteral("Second"));
        p.Notebook->addTab(new QWidget, QStringLiteral("Third"));
        p.show();
        for (const auto& [key, mods] : c.keys) {
            QKeyEvent e(QEvent::KeyPress, key, mods);
            // Sent to a check box on the first page, so any page change must come from the dialog
            // handling the key on behalf of its child. Three pages wrap: three Ctrl+Tabs return to
            // page 0.
            QApplication::sendEvent(p.HorizLinesOption, &e);
        }
        EXPECT_EQ(p.Notebook->currentIndex(), c.page);
    }
}
