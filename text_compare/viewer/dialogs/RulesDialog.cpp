#include "RulesDialog.h"

#include "ComparisonRules.h"
#include "SettingsFile.h"
#include "charset/SystemCharset.h"
#include "settings/ProfileFile.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace {

const QString RulesSection = QStringLiteral("Rules");

enum { GeneralPage, DefineMinorPage, LineWeightsPage, MiscellaneousPage, PageCount };

// Limits what is typed or pasted, not what the dialog loads itself (setText
// is not validated): a tab stop of 100 read from the settings shows whole
// instead of being cut to "10". MaxBytes counts the text as the rules keep
// it, in the system's character set.
class TLengthValidator : public QValidator {
public:
    TLengthValidator(int MaxChars, int MaxBytes, QObject* Parent)
        : QValidator(Parent), FMaxChars(MaxChars), FMaxBytes(MaxBytes) {}
    State validate(QString& Input, int&) const override {
        if (Input.size() > FMaxChars) return Invalid;
        if (FMaxBytes > 0 && qsizetype(charset::Encode(Input).size()) > FMaxBytes) return Invalid;
        return Acceptable;
    }

private:
    int FMaxChars;
    int FMaxBytes;
};

QLabel* WrappedLabel(const QString& Text) {
    auto* l = new QLabel(Text);
    l->setWordWrap(true);
    return l;
}

QLineEdit* FixedWidthEdit(int Width) {
    auto* e = new QLineEdit;
    e->setFixedWidth(Width);
    return e;
}

// A label whose mnemonic moves the focus to Buddy.
QLabel* BuddyLabel(const QString& Text, QWidget* Buddy) {
    auto* l = new QLabel(Text);
    l->setBuddy(Buddy);
    return l;
}

// The first block of a weight's line as FormShow wrote it.
struct TShownWeightLine : QTextBlockUserData {
    explicit TShownWeightLine(size_t E) : Entry(E) {}
    size_t Entry;
};

// A line of the weights memo: a weight kept as it was, or the text of a
// line the user typed or changed, with the block that holds it.
struct TMemoLine {
    const TWeightItem* Kept = nullptr;
    QString Text;
    int Block = 0;
};

// The memo's lines as a list box's lines: a final line break ends the last
// line rather than starting an empty one, and an empty memo has no lines.
// Blocks that still show what FormShow wrote for a weight (ShownBlocks: the
// blocks each weight's line took, more than one for a match string holding
// a line or paragraph break) give that weight, whatever their text would
// read back as, wherever they now lie: the marks FormShow left stay with
// the upper block when Return splits a line at its start, and pasted text
// has none, so the text decides. Where weights showed the same text, a line
// still marked as a weight's own is that weight; each other line takes the
// first such weight not given yet.
std::vector<TMemoLine> MemoLines(const QPlainTextEdit* Memo, const std::vector<TWeightItem>& Shown,
                                 const std::vector<QStringList>& ShownBlocks) {
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) blocks.push_back(b);
    QHash<QString, std::vector<size_t>> byFirstBlock;
    for (size_t k = 0; k < ShownBlocks.size() && k < Shown.size(); ++k)
        if (!ShownBlocks[k].isEmpty()) byFirstBlock[ShownBlocks[k].front()].push_back(k);

    // The weight whose blocks start at block i, the number of blocks it
    // takes from there (0 for none), and whether it was given.
    std::vector<const TWeightItem*> kept(blocks.size());
    std::vector<int> taken(blocks.size());
    std::vector<bool> given(Shown.size());
    auto fits = [&](size_t k, size_t i) {
        const QStringList& texts = ShownBlocks[k];
        if (i + size_t(texts.size()) > blocks.size()) return false;
        for (qsizetype part = 0; part < texts.size(); ++part)
            if (taken[i + size_t(part)] != 0 || blocks[i + size_t(part)].text() != texts[part])
                return false;
        return true;
    };
    auto give = [&](size_t k, size_t i) {
        kept[i] = &Shown[k];
        taken[i] = int(ShownBlocks[k].size());
        for (int part = 1; part < taken[i]; ++part) taken[i + size_t(part)] = -1;  // inside the weight's line
        given[k] = true;
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* mark = dynamic_cast<const TShownWeightLine*>(blocks[i].userData());
        if (mark && mark->Entry < ShownBlocks.size() && mark->Entry < Shown.size() && fits(mark->Entry, i))
            give(mark->Entry, i);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto same = byFirstBlock.constFind(blocks[i].text());
        if (taken[i] != 0 || same == byFirstBlock.constEnd()) continue;
        size_t best = Shown.size();
        for (size_t k : *same)
            if (fits(k, i) && (best == Shown.size() || (given[best] && !given[k]))) best = k;
        if (best < Shown.size()) give(best, i);
    }

    std::vector<TMemoLine> lines;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (kept[i]) {
            lines.push_back({kept[i], QString(), blocks[i].blockNumber()});
            continue;
        }
        if (taken[i] != 0) continue;
        // A line separator typed into a line shows as a line break.
        for (const QString& text : blocks[i].text().split(QChar::LineSeparator))
            lines.push_back({nullptr, text, blocks[i].blockNumber()});
    }
    if (!lines.empty() && !lines.back().Kept && lines.back().Text.isEmpty()) lines.pop_back();
    return lines;
}

// The number formed by the leading decimal digits, held at the largest
// weight rather than wrapping.
int32_t LeadingNumber(const QString& Line) {
    int64_t value = 0;
    for (QChar c : Line) {
        if (c < u'0' || c > u'9') break;
        value = std::min<int64_t>(value * 10 + (c.unicode() - '0'), INT32_MAX);
    }
    return int32_t(value);
}

}  // namespace

int ClampedInt(const QString& S, int Min, int Max) {
    const QString t = S.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    if (i >= t.size()) return std::max(Min, std::min(Max, 0));
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::max(Min, std::min(Max, 0));
        // Saturate: the digits that would overflow only push further past
        // the limit.
        value = std::min<int64_t>(value * 10 + (t[i].unicode() - '0'), int64_t(INT_MAX) + 1);
    }
    if (negative) value = -value;
    if (value < Min) return Min;
    if (value > Max) return Max;
    return int(value);
}

TRulesProperties::TRulesProperties(TRulesObject* Rules, QWidget* parent)
    : QDialog(parent), IniFileName(ViewerSettingsFile), Rules(Rules) {
    setWindowTitle(QStringLiteral("Text Comparison Rules"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Notebook = new QTabWidget;
    Notebook->setMinimumWidth(430);
    BuildGeneralPage();
    BuildDefineMinorPage();
    BuildLineWeightsPage();
    BuildMiscellaneousPage();

    OkBtn = new QPushButton(QStringLiteral("OK"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    connect(OkBtn, &QPushButton::clicked, this, &TRulesProperties::OkBtnClick);
    // Esc rejects through QDialog itself, as this button does.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(TokenComments, &QCheckBox::toggled, this, &TRulesProperties::UpdateTokenEdit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Notebook);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    TabStopEdit->setValidator(new TLengthValidator(2, 0, TabStopEdit));
    CommentToken->setValidator(new TLengthValidator(4, 4, CommentToken));
    EditWeights->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Every key of the dialog passes here first: the page keys work from any
    // control, and the numeric edits filter what is typed.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    main->activate();
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TRulesProperties::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* tabs = new QGroupBox(QStringLiteral("Tab Stops"));
    auto* th = new QHBoxLayout(tabs);
    TabStopEdit = FixedWidthEdit(30);
    th->addWidget(BuddyLabel(QStringLiteral("&Every"), TabStopEdit));
    th->addWidget(TabStopEdit);
    th->addWidget(new QLabel(QStringLiteral("character positions")));
    th->addStretch();
    v->addWidget(tabs);

    auto* sync = new QGroupBox(QStringLiteral("Synchronization Settings"));
    auto* sg = new QGridLayout(sync);
    MinMatchEdit = FixedWidthEdit(50);
    ToleranceEdit = FixedWidthEdit(50);
    sg->addWidget(BuddyLabel(QStringLiteral("&Initial Match Requirement"), MinMatchEdit), 0, 0);
    sg->addWidget(MinMatchEdit, 0, 1);
    sg->addWidget(BuddyLabel(QStringLiteral("&Skew Tolerance (how far to look for match)"), ToleranceEdit), 1, 0);
    sg->addWidget(ToleranceEdit, 1, 1);
    SuppressRecursion = new QCheckBox(QStringLiteral("Suppress &Recursion"));
    sg->addWidget(SuppressRecursion, 2, 0, 1, 2);
    sg->addWidget(WrappedLabel(QStringLiteral("Recursion improves the ability to match up larger as well as smaller "
                                              "sections of text, but it can take longer, particularily if many lines "
                                              "don't match.")),
                  3, 0, 1, 2);
    sg->setColumnStretch(0, 1);
    v->addWidget(sync);

    auto* minor = new QGroupBox(QStringLiteral("Minor Differences"));
    auto* mv = new QVBoxLayout(minor);
    IgnoreMinorDiff = new QCheckBox(QStringLiteral("Ignore Minor &Differences"));
    mv->addWidget(IgnoreMinorDiff);
    mv->addWidget(WrappedLabel(
        QStringLiteral("Text with only \"minor differences\" can be treated as exact matches in the file viewer.")));
    v->addWidget(minor);
    v->addStretch();

    Notebook->addTab(page, QStringLiteral("General"));
}

void TRulesProperties::BuildDefineMinorPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* include = new QGroupBox(QStringLiteral("Minor Differences Include"));
    auto* iv = new QVBoxLayout(include);
    IgnoreCase = new QCheckBox(QStringLiteral("&Case"));
    IgnoreLeadingWS = new QCheckBox(QStringLiteral("&Leading Whitespace"));
    IgnoreTrailingWS = new QCheckBox(QStringLiteral("&Trailing Whitespace"));
    IgnoreEmbeddedWS = new QCheckBox(QStringLiteral("&Embedded Whitespace"));
    SlashStarComments = new QCheckBox(QStringLiteral("/* Text Within Slash-Asterisk */"));
    ParenStarComments = new QCheckBox(QStringLiteral("(* Text Within Paren-Asterisk *)"));
    CurlyBraceComments = new QCheckBox(QStringLiteral("{ Text Within Curly Braces }"));
    TokenComments = new QCheckBox(QStringLiteral("Text Beginning With:"));
    CommentToken = FixedWidthEdit(50);
    CheckBox1 = new QCheckBox(QStringLiteral("Fortran Comments"));
    for (QCheckBox* c : {IgnoreCase, IgnoreLeadingWS, IgnoreTrailingWS, IgnoreEmbeddedWS, SlashStarComments,
                         ParenStarComments, CurlyBraceComments})
        iv->addWidget(c);
    auto* token = new QHBoxLayout;
    token->addWidget(TokenComments);
    token->addWidget(CommentToken);
    token->addStretch();
    iv->addLayout(token);
    iv->addWidget(CheckBox1);
    v->addWidget(include);

    auto* literals = new QGroupBox(QStringLiteral("Except for Literal Strings"));
    auto* lv = new QVBoxLayout(literals);
    LiteralsInApostrophes = new QCheckBox(QStringLiteral("'Enclosed in Single Quotes'"));
    LiteralsInDblQuotes = new QCheckBox(QStringLiteral("\"Enclosed in Double Quotes\""));
    lv->addWidget(LiteralsInApostrophes);
    lv->addWidget(LiteralsInDblQuotes);
    v->addWidget(literals);

    v->addWidget(WrappedLabel(QStringLiteral(
        "Text with only \"minor differences\" will have the same alignment priority as exact matches.")));
    v->addStretch();

    Notebook->addTab(page, QStringLiteral("Define Minor"));
}

void TRulesProperties::BuildLineWeightsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(WrappedLabel(QStringLiteral(
        "Line Weighting lets you assign sync priorities to lines that match.  Using the suggested values below, a "
        "\"Hot\" match is ten times more significant than a normal match.")));

    auto* h = new QHBoxLayout;
    auto* weights = new QGroupBox(QStringLiteral("Weight / Match String"));
    auto* wv = new QVBoxLayout(weights);
    EditWeights = new QPlainTextEdit;
    wv->addWidget(EditWeights);
    h->addWidget(weights, 1);

    auto* help = new QVBoxLayout;
    help->addWidget(WrappedLabel(QStringLiteral(
        "Enter a weight followed by a forward slash and a match string.  For instance, to give greater sync priority "
        "to lines that match AND contain the text \"function\", you would enter:")));
    help->addWidget(new QLabel(QStringLiteral("20/function")));
    help->addSpacing(8);
    help->addWidget(new QLabel(QStringLiteral("Suggested Weight Values:")));
    help->addWidget(new QLabel(QStringLiteral("1    Trivial")));
    help->addWidget(new QLabel(QStringLiteral("2    Normal")));
    help->addWidget(new QLabel(QStringLiteral("20   \"Hot\"")));
    help->addStretch();
    h->addLayout(help, 1);
    v->addLayout(h);

    Notebook->addTab(page, QStringLiteral("Line Weights"));
}

void TRulesProperties::BuildMiscellaneousPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* term = new QGroupBox(QStringLiteral("Line Termination"));
    auto* tv = new QVBoxLayout(term);
    tv->addWidget(WrappedLabel(QStringLiteral(
        "Different platforms and applications use differing styles of line termination in text files.  DOS/Windows "
        "text files generally terminate lines with the CR/LF control characters, while Unix uses just LF.  More "
        "obscure styles are CR by itself, or LF/CR.")));
    ConsistentTerm = new QRadioButton(QStringLiteral("&Consistent  (supports obscure styles but no mixing)"));
    FlexibleTerm = new QRadioButton(QStringLiteral("&Flexible (allows mixing DOS/Unix styles within a file)"));
    tv->addWidget(ConsistentTerm);
    tv->addWidget(FlexibleTerm);
    tv->addWidget(
        WrappedLabel(QStringLiteral("Files that are created under Unix and then edited on a Windows "
                                    "workstation (or vice versa) may end up with a mix of styles.")));
    v->addWidget(term);

    auto* cols = new QGroupBox(QStringLiteral("Limit Comparison to Certain Columns"));
    auto* cg = new QGridLayout(cols);
    StartColEdit = FixedWidthEdit(50);
    StopColEdit = FixedWidthEdit(50);
    cg->addWidget(BuddyLabel(QStringLiteral("&Starting Column"), StartColEdit), 0, 0);
    cg->addWidget(StartColEdit, 0, 1);
    cg->addWidget(BuddyLabel(QStringLiteral("&Ending Column (use zero for end of line)"), StopColEdit), 1, 0);
    cg->addWidget(StopColEdit, 1, 1);
    cg->setColumnStretch(0, 1);
    v->addWidget(cols);
    v->addStretch();

    Notebook->addTab(page, QStringLiteral("Miscellaneous"));
}

void TRulesProperties::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window restored by the window system shows again without the user's
    // edits being reloaded.
    if (!e->spontaneous()) FormShow();
}

void TRulesProperties::FormShow() {
    setWindowTitle(QStringLiteral("File Comparison Rules - %1").arg(charset::Decode(Rules->Name)));
    Notebook->setCurrentIndex(GeneralPage);

    FShownTexts.clear();
    auto show = [this](QLineEdit* Edit, const QString& Text) {
        Edit->setText(Text);
        FShownTexts.insert(Edit, Edit->text());
    };
    show(TabStopEdit, QString::number(Rules->TabStop));
    show(MinMatchEdit, QString::number(Rules->MinMatch()));
    show(ToleranceEdit, QString::number(Rules->Tolerance()));
    SuppressRecursion->setChecked(Rules->SuppressRecursion());
    IgnoreMinorDiff->setChecked(Rules->IgnoreMinorDiff());
    IgnoreCase->setChecked(Rules->IgnoreCase());
    IgnoreLeadingWS->setChecked(Rules->IgnoreLeadingWS());
    IgnoreTrailingWS->setChecked(Rules->IgnoreTrailingWS());
    IgnoreEmbeddedWS->setChecked(Rules->IgnoreEmbeddedWS());
    LiteralsInApostrophes->setChecked(Rules->LiteralsInApostrophes());
    LiteralsInDblQuotes->setChecked(Rules->LiteralsInDblQuotes());
    SlashStarComments->setChecked(Rules->SlashStarComments());
    ParenStarComments->setChecked(Rules->ParenStarComments());
    CurlyBraceComments->setChecked(Rules->CurlyBraceComments());
    TokenComments->setChecked(Rules->TokenComments());
    FShownToken = Rules->CommentToken;
    show(CommentToken, charset::Decode(FShownToken));
    // The text each weight's line shows is kept, and its first block marked
    // with it, so that a line left as it was is known again on OK, wherever
    // lines were added, removed or moved.
    FShownWeights = Rules->Weights;
    EditWeights->clear();
    QTextDocument* doc = EditWeights->document();
    QTextCursor cursor(doc);
    FShownWeightBlocks.clear();
    for (size_t k = 0; k < FShownWeights.size(); ++k) {
        if (k > 0) cursor.insertBlock();
        QTextBlock first = cursor.block();
        cursor.insertText(QString::number(FShownWeights[k].Weight) + u'/' + charset::Decode(FShownWeights[k].Text));
        first.setUserData(new TShownWeightLine(k));
        QStringList texts;
        for (QTextBlock b = first; b.isValid() && b.blockNumber() <= cursor.blockNumber(); b = b.next())
            texts << b.text();
        FShownWeightBlocks.push_back(texts);
    }
    // Loading is no edit the user could undo.
    doc->clearUndoRedoStacks();
    (Rules->FlexibleTerm() ? FlexibleTerm : ConsistentTerm)->setChecked(true);
    show(StartColEdit, QString::number(Rules->StartColumn()));
    show(StopColEdit, QString::number(Rules->StopColumn()));

    UpdateTokenEdit();
}

void TRulesProperties::UpdateTokenEdit() {
    const bool on = TokenComments->isChecked();
    CommentToken->setEnabled(on);
    QPalette p = CommentToken->palette();
    const QPalette& app = QApplication::palette();
    p.setColor(QPalette::Base,
               on ? app.color(QPalette::Active, QPalette::Base) : app.color(QPalette::Active, QPalette::Button));
    CommentToken->setPalette(p);
}

void TRulesProperties::NumericEditKeyPress(QObject*, char& Key) {
    if ((Key >= '0' && Key <= '9') || Key == 8) return;
    Key = 0;
    QApplication::beep();
}

void TRulesProperties::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    Shift &= ~Qt::KeypadModifier;
    if (!(Shift & Qt::ControlModifier) || (Key != Qt::Key_Tab && Key != Qt::Key_Backtab)) return;
    // Shift+Tab arrives as its own key.
    if (Key == Qt::Key_Backtab) Shift |= Qt::ShiftModifier;
    const int page = Notebook->currentIndex();
    if (Shift == (Qt::ControlModifier | Qt::ShiftModifier))
        Notebook->setCurrentIndex(page == 0 ? PageCount - 1 : page - 1);
    else
        Notebook->setCurrentIndex(page == PageCount - 1 ? 0 : page + 1);
    Key = 0;
}

bool TRulesProperties::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    int key = k->key();
    FormKeyDown(key, k->modifiers());
    if (key == 0) return true;

    const bool numeric = watched == TabStopEdit || watched == MinMatchEdit || watched == ToleranceEdit ||
                         watched == StartColEdit || watched == StopColEdit;
    // Only typed characters are filtered; editing keys, Enter, Esc and Tab,
    // and the Ctrl/Alt shortcuts keep their usual work.
    const QString text = k->text();
    if (!numeric || text.size() != 1 || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QDialog::eventFilter(watched, e);
    const char16_t c = text.at(0).unicode();
    if (c != 8 && (c < 0x20 || c == 0x7F)) return QDialog::eventFilter(watched, e);
    char typed = c < 128 ? char(c) : char(1);
    NumericEditKeyPress(watched, typed);
    return typed == 0;
}

bool TRulesProperties::Edited(const QLineEdit* Edit) const {
    const auto shown = FShownTexts.constFind(Edit);
    return shown == FShownTexts.constEnd() || Edit->text() != *shown;
}

void TRulesProperties::OkBtnClick() {
    if (SaveRules()) accept();
}

bool TRulesProperties::SaveRules() {
    // The weights are read first: a line the rules string cannot carry is
    // refused before anything is stored, so the rules stay as they were.
    std::vector<TWeightItem> weights;
    for (const TMemoLine& memoLine : MemoLines(EditWeights, FShownWeights, FShownWeightBlocks)) {
        if (memoLine.Kept) {
            weights.push_back(*memoLine.Kept);
            continue;
        }
        const QString& line = memoLine.Text;
        const int slash = line.indexOf(u'/');
        const QString match = slash < 0 ? line : line.mid(slash + 1);
        // ";" separates the items of the rules string: the match string
        // would come back cut in two, its tail read as another rule.
        if (match.contains(u';')) {
            Notebook->setCurrentIndex(LineWeightsPage);
            QTextCursor cursor(EditWeights->document()->findBlockByNumber(memoLine.Block));
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            EditWeights->setTextCursor(cursor);
            EditWeights->setFocus();
            ui::ShowMessage(this,
                            QStringLiteral("The line weight \"%1\" cannot be saved because its match string "
                                           "contains \";\".")
                                .arg(line),
                            ui::TMsgIcon::Error);
            return false;
        }
        weights.push_back({charset::Encode(match), LeadingNumber(line)});
    }

    // The rules keep the match requirement in 8 bits and the tolerance and
    // columns in 16: larger values would be stored cut to their low bits.
    if (Edited(TabStopEdit)) Rules->TabStop = ClampedInt(TabStopEdit->text(), 0, INT_MAX);
    if (Edited(MinMatchEdit)) Rules->SetMinMatch(ClampedInt(MinMatchEdit->text(), 1, 50));
    if (Edited(ToleranceEdit)) Rules->SetTolerance(ClampedInt(ToleranceEdit->text(), 1, 65535));
    Rules->SetSuppressRecursion(SuppressRecursion->isChecked());
    Rules->SetIgnoreMinorDiff(IgnoreMinorDiff->isChecked());
    Rules->SetIgnoreCase(IgnoreCase->isChecked());
    Rules->SetIgnoreLeadingWS(IgnoreLeadingWS->isChecked());
    Rules->SetIgnoreTrailingWS(IgnoreTrailingWS->isChecked());
    Rules->SetIgnoreEmbeddedWS(IgnoreEmbeddedWS->isChecked());
    Rules->SetLiteralsInApostrophes(LiteralsInApostrophes->isChecked());
    Rules->SetLiteralsInDblQuotes(LiteralsInDblQuotes->isChecked());
    Rules->SetSlashStarComments(SlashStarComments->isChecked());
    Rules->SetParenStarComments(ParenStarComments->isChecked());
    Rules->SetCurlyBraceComments(CurlyBraceComments->isChecked());
    Rules->SetTokenComments(TokenComments->isChecked());
    Rules->CommentToken = Edited(CommentToken) ? charset::Encode(CommentToken->text()) : FShownToken;
    Rules->Weights = std::move(weights);
    Rules->SetFlexibleTerm(FlexibleTerm->isChecked());
    if (Edited(StartColEdit)) Rules->SetStartColumn(ClampedInt(StartColEdit->text(), 1, 65535));
    if (Edited(StopColEdit)) Rules->SetStopColumn(ClampedInt(StopColEdit->text(), 0, 65535));

    try {
        TProfileFile ini(IniFileName);
        ini.WriteString(RulesSection, QString::fromLatin1(QByteArray::fromStdString(Rules->Name)),
                        QString::fromLatin1(QByteArray::fromStdString(Rules->SaveToString())));
    } catch (const std::exception& E) {
        // The rules are already in use; the user must know they will not
        // be there next time.
        ui::ShowError(this, QStringLiteral("The settings file was not written:\n%1\n\n"
                                           "The changed rules apply until the program ends.")
                                .arg(charset::Decode(E.what())));
    }
    return true;
}
