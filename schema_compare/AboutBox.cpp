#include "AboutBox.h"

#include "widgets/Fonts.h"
#include "ui/UiServices.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#ifndef TAVREL_MAIL_ADDRESS
#error "TAVREL_MAIL_ADDRESS must be set by the build"
#endif

static void InitAboutResources() { Q_INIT_RESOURCE(resources); }

TfmAboutBox* fmAboutBox = nullptr;

namespace {

const char* const AboutText =
    "Version 1.01 beta\n"
    "Tavrel\n"
    "\n"
    "Tavrel grows a little with every release, and many of the features added "
    "so far began as requests from its users. Thank you to everyone who wrote "
    "in with an idea.\n"
    "\n"
    "Procedures, functions and packages that differ are now shown side by "
    "side with the lines that do not match highlighted. A later version will "
    "highlight the exact differences within the lines and scroll both texts "
    "together.\n"
    "\n"
    "If Tavrel saves you time, a voluntary contribution towards its further "
    "development is welcome at:\n"
    "    Tavrel Development\n"
    "    17 Harbour Lane\n"
    "    Westbridge WB1 4QT\n"
    "\n"
    "Thank you for all your comments, good and bad: they shape each release.\n"
    "\n"
    "Special thanks to Ada Lindqvist, Tomas Rey and Mira Okafor for their "
    "careful error reports and the time they gave to testing.\n";

}  // namespace

QString TfmAboutBox::MailAddress() { return QStringLiteral(TAVREL_MAIL_ADDRESS); }

TfmAboutBox::TfmAboutBox(QWidget* Parent) : QDialog(Parent) {
    InitAboutResources();
    // A dialog border: a title and a close button, no minimise or maximise.
    // A window that asks for no title-bar button at all leaves the choice to
    // the window manager, which then offers every one of them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About Tavrel"));
    setFixedSize(301, 211);
    setFont(ui::FormFont(QStringLiteral("MS Sans Serif"), 8));  // not rescaled
    QPalette Pal = palette();
    Pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(Pal);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 1, 293, 55);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/icons/about.png")));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(6, 45, 291, 137);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QString::fromLatin1(AboutText));

    Label2 = new QLabel(MailAddress(), this);
    QFont LF = Label2->font();
    LF.setUnderline(true);
    Label2->setFont(LF);
    // The address is a build setting of any length: the label grows to show it.
    Label2->setGeometry(101, 193, std::max(107, Label2->sizeHint().width()),
                        std::max(13, Label2->sizeHint().height()));
    QPalette LP = Label2->palette();
    LP.setColor(QPalette::WindowText, Qt::blue);
    Label2->setPalette(LP);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->installEventFilter(this);

    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setGeometry(239, 185, 58, 24);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Esc rejects the dialog, which closes it just like the button.
}

bool TfmAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Label2 && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmAboutBox::BitBtn1Click() { accept(); }

void TfmAboutBox::Label2Click() {
    // What the desktop answers is not examined: the box stays open either way.
    ui::OpenUrl(QStringLiteral("mailto:") + MailAddress());
}
