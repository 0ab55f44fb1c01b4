// The "Viewer Options" dialog: how the viewer paints its rows (colours, the
// fill of an absent side, lines between blocks, the row font) and how it
// selects the next difference. A sample list shows the choices at once.
#pragma once

#include "ViewerProcs.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TViewerForm;

// The sixteen colours the colour boxes offer, by item.
extern const TColor StandardColors[16];
// The absent-side colour while the dialog is open.
extern TColor SelectedMissingColor;

// The first index of StandardColors holding exactly Color, -1 when none (a
// system colour never matches).
int ColorIndex(TColor color);

class TViewerProperties : public QDialog {
    Q_OBJECT
public:
    // Reads and writes the fields of the viewer that owns it.
    explicit TViewerProperties(TViewerForm* viewer);

    void FormShow();
    // Ctrl+Tab: the next notebook page; Ctrl+Shift+Tab: the previous one;
    // both wrap round.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    // One item of a colour box; selected and unselected items look alike.
    void ComboBoxDrawItem(QPainter& p, int index, const QRect& rect);
    void SwatchDrawItem(QPainter& p, int index, const QRect& rect, bool selected);
    void Font2Click();
    void SelectColorBtnClick();
    void MissingOptionClick();
    void OKBtnClick();
    void ApplyBtnClick();
    void ApplyOptions();
    void UpdateSample();

    // The selected item of SelectionStyle, -1 when none.
    int SelectionStyleIndex() const;
    void SetSelectionStyleIndex(int index);
    // The sample list's font and row height.
    const TFontSpec& SwatchFont() const { return FSwatchFont; }
    int SwatchItemHeight() const { return FSwatchItemHeight; }

    QTabWidget* Notebook;
    QGroupBox* ColorScheme;
    QLabel* MatchingLabel;
    QLabel* SimilarLabel;
    QLabel* DifferentLabel;
    QLabel* MissingLabel;
    QComboBox* ComboBox5;  // matching text
    QComboBox* ComboBox6;  // similar text
    QComboBox* ComboBox7;  // different text
    QRadioButton* BlankOption;
    QRadioButton* CrosshatchOption;
    QRadioButton* ColorOption;
    QPushButton* SelectColorBtn;
    QListWidget* Swatch;
    QCheckBox* HorizLinesOption;
    QPushButton* Font2;
    QGroupBox* SelectionStyle;
    QRadioButton* SelectionStyleItems[2];
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* ApplyBtn;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetSwatchFont(const TFontSpec& font, int itemHeight);
    // The colour a box has chosen; without a choice, the viewer's own.
    TColor ChosenColor(const QComboBox* box, TColor current) const;
    TViewerForm* FViewer;
    TFontSpec FSwatchFont;
    int FSwatchItemHeight = 16;
};
