// Dropped files are opened by the bytes of their names, whatever text the
// locale makes of those bytes, and the names are shown as the locale
// decodes them.
#include "ViewerForm.h"
#include "charset/SystemCharset.h"
#include "files/RegularFile.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

class DroppedNameTest : public ViewerFixture {
protected:
    // The folder cannot remove by itself a name that is no UTF-8.
    void TearDown() override {
        for (const QByteArray& path : FWritten) ::unlink(path.constData());
        ViewerFixture::TearDown();
    }
    // Writes a file of the test's folder named by bytes; returns its path.
    QByteArray WriteNamed(const QByteArray& name, const QByteArray& bytes) {
        const QByteArray path = QFile::encodeName(FDir.path()) + '/' + name;
        FWritten << path;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        return path;
    }
    // Drops the files over the left half as a desktop's drag source offers
    // them: a URI list whose paths are the names' bytes percent-encoded.
    static void Drop(TViewerForm& v, const QList<QByteArray>& paths) {
        QByteArray list;
        for (const QByteArray& p : paths) list += "file://" + p.toPercentEncoding("/!$&'()*+,;=:@") + "\r\n";
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), list);
        QWidget* vp = v.FListBox->viewport();
        const QPoint at = vp->mapTo(&v, QPoint(vp->width() / 4, 5));
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &enter);
        QDropEvent ev(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &ev);
    }
    static QByteArray Text(TViewerForm& v) {
        QIODevice* s = v.FComparison->Stream1();
        if (!s) return QByteArray();
        s->seek(0);
        return s->readAll();
    }
    QList<QByteArray> FWritten;
};

// Restores the locale's own character set when a case forced another.
struct TCharsetScope {
    explicit TCharsetScope(const char* codeset) { charset::SetSystemCharset(codeset); }
    ~TCharsetScope() { charset::SetSystemCharset(QByteArray()); }
};

}  // namespace

TEST_F(DroppedNameTest, FileIsOpenedByItsBytesAndNamedAsTheLocaleDecodesThem) {
    struct Case {
        QByteArray name;
        const char* codeset;  // the character set in force, empty for the locale's
        bool exists;
        QString shown;
    } cases[] = {
        {"caf\xE9.txt", "", true, QStringLiteral("caf\uFFFD.txt")},
        {"caf\xE9.txt", "ISO-8859-1", true, QStringLiteral("caf\u00E9.txt")},
        {"caf\xC3\xA9.txt", "", true, QStringLiteral("caf\u00E9.txt")},
        {"100% #1 of 2.txt", "", true, QStringLiteral("100% #1 of 2.txt")},
        {"R&D.txt", "", true, QStringLiteral("R&D.txt")},
        // The error box names a file that is not there as the header would.
        {"gon\xE9.txt", "ISO-8859-1", false, QStringLiteral("gon\u00E9.txt")},
    };
    const QByteArray right = WriteNamed("right.txt", "right\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " in " + (*c.codeset ? c.codeset : "the locale's set"));
        const TCharsetScope codeset(c.codeset);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        const QByteArray path = c.exists ? WriteNamed(c.name, "first\r\n")
                                         : QFile::encodeName(FDir.path()) + '/' + c.name;
        const QString shown = FDir.path() + '/' + c.shown;
        Drop(v, {path, right});
        if (!c.exists) {
            ASSERT_EQ(scripted.Messages.size(), 1u);
            EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Error loading ") + shown + "\r\r" +
                                                     QString::fromLocal8Bit(files::SystemReason(ENOENT)));
            EXPECT_EQ(v.FComparison->Stream1(), nullptr);
            continue;
        }
        EXPECT_TRUE(scripted.Messages.empty());
        EXPECT_EQ(v.FSides[1].FileName, shown);
        EXPECT_EQ(v.Info1->text(), QString());
        EXPECT_EQ(Text(v), "first\r\n");
        // A reload reads the same file again by its bytes.
        WriteNamed(c.name, "second\r\n");
        v.ReloadFiles();
        EXPECT_TRUE(scripted.Messages.empty());
        EXPECT_EQ(Text(v), "second\r\n");
    }
}
