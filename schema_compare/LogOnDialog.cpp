#include "LogOnDialog.h"

#include "OracleAccess.h"
#include "charset/SystemCharset.h"
#include "widgets/Fonts.h"
#include "ui/UiServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QValidator>

#include <algorithm>
#include <initializer_list>

namespace {

// Every letter typed or pasted becomes a capital.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& Input, int&) const override {
        Input = Input.toUpper();
        return Acceptable;
    }
};

// Fully qualified aliases often differ only before a long common domain: the
// drop-down list is as wide as its longest alias, within the screen, so that
// none is elided and each can be told from the others. The closed box keeps
// its width.
class TAliasBox : public QComboBox {
public:
    explicit TAliasBox(QWidget* Parent) : QComboBox(Parent) {
        // Measuring every alias costs a while in a list of many thousands:
        // it is done once for the aliases the box holds.
        const auto Forget = [this] { FListWidth = -1; };
        const QAbstractItemModel* M = model();
        connect(M, &QAbstractItemModel::rowsInserted, this, Forget);
        connect(M, &QAbstractItemModel::rowsRemoved, this, Forget);
        connect(M, &QAbstractItemModel::dataChanged, this, Forget);
        connect(M, &QAbstractItemModel::modelReset, this, Forget);
    }
    void showPopup() override {
        QAbstractItemView* View = view();
        if (FListWidth < 0) FListWidth = View->sizeHintForColumn(modelColumn());
        int Wanted = FListWidth + 2 * View->frameWidth();
        if (count() > maxVisibleItems()) Wanted += View->verticalScrollBar()->sizeHint().width();
        // The popup frames the list: together they must fit on the screen,
        // as Qt keeps the popup at least as wide as the list's minimum.
        int Frame = 0;
        if (const QWidget* Popup = View->parentWidget()) {
            const QMargins M = Popup->contentsMargins();
            Frame = M.left() + M.right();
            if (const QLayout* L = Popup->layout()) Frame += L->contentsMargins().left() + L->contentsMargins().right();
        }
        const int Room = screen()->availableGeometry().width() - Frame;
        View->setMinimumWidth(std::min(Wanted, Room));
        QComboBox::showPopup();
    }

protected:
    void changeEvent(QEvent* E) override {
        if (E->type() == QEvent::FontChange) FListWidth = -1;
        QComboBox::changeEvent(E);
    }

private:
    int FListWidth = -1;  // the widest alias's row, -1 until measured
};

// Says what of a tnsnames.ora too large to list whole is left out.
QString LeftOutText(const ora::TTnsNamesFile& Tns, size_t Listed) {
    const QLocale L = QLocale::system();
    return QStringLiteral("%1 is too large to list whole: the Connection list holds the %2 aliases of its "
                          "first %3 bytes (of %4). Aliases after that point are not listed; type one to use it.")
        .arg(QFile::decodeName(QByteArray::fromStdString(Tns.Path)), L.toString(qulonglong(Listed)),
             L.toString(qulonglong(Tns.Listed)), L.toString(qulonglong(Tns.FileBytes)));
}

}  // namespace

TdlgLogOn::TdlgLogOn(QWidget* Parent) : QDialog(Parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(235, 136);
    setFont(ui::FormFont(QStringLiteral("MS Sans Serif"), 8));

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(4, 6, 228, 93);

    Label4 = new QLabel(QStringLiteral("Connection:"), this);
    Label4->move(9, 16);
    cboDatabase = new TAliasBox(this);
    cboDatabase->setEditable(true);
    cboDatabase->setInsertPolicy(QComboBox::NoInsert);
    cboDatabase->setGeometry(68, 14, 156, 21);

    Bevel2 = new QFrame(this);
    Bevel2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel2->setGeometry(5, 39, 226, 2);

    Label3 = new QLabel(QStringLiteral("User Name:"), this);
    Label3->move(9, 48);
    edtUsername = new QLineEdit(this);
    edtUsername->setGeometry(68, 44, 156, 21);
    edtUsername->setValidator(new TUpperCaseValidator(edtUsername));

    Label1 = new QLabel(QStringLiteral("Password:"), this);
    Label1->move(16, 76);
    edtPassword = new QLineEdit(this);
    edtPassword->setGeometry(68, 73, 156, 21);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(77, 106, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(157, 106, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too

    // The substitute of the form's font may be wider than the font the form
    // was laid out for: the fields start clear of the widest label and keep
    // their right edge.
    constexpr int LabelGap = 4;
    int FieldLeft = cboDatabase->x();
    for (QLabel* L : {Label4, Label3, Label1})
        FieldLeft = std::max(FieldLeft, L->x() + L->sizeHint().width() + LabelGap);
    for (QWidget* F : std::initializer_list<QWidget*>{cboDatabase, edtUsername, edtPassword})
        F->setGeometry(FieldLeft, F->y(), F->x() + F->width() - FieldLeft, F->height());

    // The alias box comes last in the tab order although it gets the focus first.
    setTabOrder(edtUsername, edtPassword);
    setTabOrder(edtPassword, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, cboDatabase);
}

bool ExecuteLogOn(const QString& Caption, QString& Database, QString& UserName, QString& Password) {
    TdlgLogOn Dlg;
    const ora::TDatabaseAliases Aliases = ora::ReadDatabaseAliases();
    // A demo database is a file, named in the platform's file-name encoding;
    // a net alias is text in the system's character set.
    QStringList Items;
    Items.reserve(qsizetype(Aliases.Names.size()));
    for (const std::string& Alias : Aliases.Names)
        Items.push_back(ora::IsEmbeddedDatabase(Alias) ? QFile::decodeName(QByteArray::fromStdString(Alias))
                                                       : charset::Decode(Alias));
    Dlg.cboDatabase->addItems(Items);
    Dlg.cboDatabase->setCurrentIndex(-1);
    Dlg.cboDatabase->setEditText(QString());
    Dlg.edtUsername->setText(UserName.toUpper());
    Dlg.setWindowTitle(Caption);
    Dlg.cboDatabase->setFocus();
    if (!Aliases.TnsNames.Whole)
        ui::ShowMessage(QApplication::activeWindow(), LeftOutText(Aliases.TnsNames, Aliases.TnsCount),
                        ui::TMsgIcon::Warning);
    const bool Accepted = ui::ExecDialog(Dlg) == QDialog::Accepted;
    // The field's text has one buffer, shared with the copy taken here;
    // emptying the field this way (clear() would keep every character for
    // undo) leaves that buffer to the copy alone, which the caller blanks
    // once the session has it, or which is blanked here at once.
    QString Typed = Dlg.edtPassword->text();
    Dlg.edtPassword->setText(QString());
    if (!Accepted) {
        Typed.fill(QChar(u' '));
        return false;
    }
    UserName = Dlg.edtUsername->text();
    Password.swap(Typed);
    Database = Dlg.cboDatabase->currentText();
    return true;
}
