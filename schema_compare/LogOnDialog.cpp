#include "LogOnDialog.h"

#include "OracleAccess.h"
#include "charset/SystemCharset.h"
#include "widgets/Fonts.h"
#include "ui/UiServices.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    cboDatabase = new QComboBox(this);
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
    // A demo database is a file, named in the platform's file-name encoding;
    // a net alias is text in the system's character set.
    for (const std::string& Alias : ora::DatabaseAliases())
        Dlg.cboDatabase->addItem(ora::IsEmbeddedDatabase(Alias) ? QFile::decodeName(QByteArray::fromStdString(Alias))
                                                                : charset::Decode(Alias));
    Dlg.cboDatabase->setCurrentIndex(-1);
    Dlg.cboDatabase->setEditText(QString());
    Dlg.edtUsername->setText(UserName.toUpper());
    Dlg.setWindowTitle(Caption);
    Dlg.cboDatabase->setFocus();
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
