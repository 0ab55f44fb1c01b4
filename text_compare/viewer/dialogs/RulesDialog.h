// The comparison rules dialog: edits one rules object in place and, on OK,
// keeps its rules string in the settings file under the rules' name.
#pragma once

#include "ComparisonRules.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The decimal value of S (blanks around it allowed), 0 when S is no number,
// then raised to Min or lowered to Max. A number too long to read is beyond
// every maximum and so gives Max.
int ClampedInt(const QString& S, int Min, int Max);

class TRulesProperties : public QDialog {
    Q_OBJECT
public:
    // Rules is edited in place and not owned; its Name gives the caption and
    // the settings key.
    explicit TRulesProperties(TRulesObject* Rules, QWidget* parent = nullptr);

    // The settings file written on OK, a bare name placed by TProfileFile.
    QString IniFileName;
    TRulesObject* Rules;

    void FormShow();
    void UpdateTokenEdit();
    // Digits and backspace pass; anything else is dropped (Key := 0) with a beep.
    void NumericEditKeyPress(QObject* Sender, char& Key);
    void OkBtnClick();
    // Stores the controls into the rules (an edit or weight line left as
    // FormShow wrote it keeps its rule's bytes and value) and writes the
    // rules string. False when a control holds what the rules string cannot
    // carry: the rules are then untouched and the dialog stays open.
    bool SaveRules();
    // Ctrl+Tab: next page, Ctrl+Shift+Tab: previous page, both wrapping.
    // Key becomes 0 when the page changed.
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);

    QTabWidget* Notebook;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // "General"
    QLineEdit* TabStopEdit;
    QLineEdit* MinMatchEdit;
    QLineEdit* ToleranceEdit;
    QCheckBox* SuppressRecursion;
    QCheckBox* IgnoreMinorDiff;

    // "Define Minor"
    QCheckBox* IgnoreCase;
    QCheckBox* IgnoreLeadingWS;
    QCheckBox* IgnoreTrailingWS;
    QCheckBox* IgnoreEmbeddedWS;
    QCheckBox* SlashStarComments;
    QCheckBox* ParenStarComments;
    QCheckBox* CurlyBraceComments;
    QCheckBox* TokenComments;
    QLineEdit* CommentToken;
    QCheckBox* CheckBox1;  // "Fortran Comments": edits no rule
    QCheckBox* LiteralsInApostrophes;
    QCheckBox* LiteralsInDblQuotes;

    // "Line Weights"
    QPlainTextEdit* EditWeights;

    // "Miscellaneous"
    QRadioButton* ConsistentTerm;
    QRadioButton* FlexibleTerm;
    QLineEdit* StartColEdit;
    QLineEdit* StopColEdit;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // True when Edit no longer holds the text FormShow put into it.
    bool Edited(const QLineEdit* Edit) const;

    // What FormShow put into the edits and the rules it was made from. A
    // control the user left alone stores the rule it was shown from: the
    // text shown for bytes that are no character, or for a value the edit
    // would not store, must not come back in their place.
    QHash<const QLineEdit*, QString> FShownTexts;
    std::string FShownToken;
    std::vector<TWeightItem> FShownWeights;
    // The memo's block texts of each weight's line, as FormShow wrote them.
    std::vector<QStringList> FShownWeightBlocks;

    void BuildGeneralPage();
    void BuildDefineMinorPage();
    void BuildLineWeightsPage();
    void BuildMiscellaneousPage();
};
