// Renders the viewer with two small texts. Set TAVREL_VIEWER_SHOT to a file
// name to keep the picture.
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "settings/ProfileFile.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both texts use CRLF line ends and have fifteen lines each; they differ at the parameter default,
// the added v_limit constant, the lowercase select line, the LEAST line and the COMMIT that only
// Left has.
const char* const Left =
    "CREATE OR REPLACE PROCEDURE raise_salary (\r\n"
    "    p_emp_id   IN NUMBER,\r\n"
    "    p_percent  IN NUMBER\r\n"
    ") IS\r\n"
    "    v_salary  NUMBER;\r\n"
    "BEGIN\r\n"
    "    SELECT salary INTO v_salary\r\n"
    "      FROM employees\r\n"
    "     WHERE emp_id = p_emp_id;\r\n"
    "    v_salary := v_salary * (1 + p_percent / 100);\r\n"
    "    UPDATE employees\r\n"
    "       SET salary = v_salary\r\n"
    "     WHERE emp_id = p_emp_id;\r\n"
    "    COMMIT;\r\n"
    "END raise_salary;\r\n";

const char* const Right =
    "CREATE OR REPLACE PROCEDURE raise_salary (\r\n"
    "    p_emp_id   IN NUMBER,\r\n"
    "    p_percent  IN NUMBER DEFAULT 5\r\n"
    ") IS\r\n"
    "    v_salary  NUMBER;\r\n"
    "    v_limit   CONSTANT NUMBER := 250000;\r\n"
    "BEGIN\r\n"
    "    select salary into v_salary\r\n"
    "      FROM employees\r\n"
    "     WHERE emp_id = p_emp_id;\r\n"
    "    v_salary := LEAST(v_salary * (1 + p_percent / 100), v_limit);\r\n"
    "    UPDATE employees\r\n"
    "       SET salary = v_salary\r\n"
    "     WHERE emp_id = p_emp_id;\r\n"
    "END raise_salary;\r\n";

// Returns a new, unparented buffer already opened read-only over a copy of the given text, so it
// can be loaded as a side at once.
QBuffer* Text(const char* s) {
    auto* b = new QBuffer;
    b->setData(QByteArray(s));
    b->open(QIODevice::ReadOnly);
    return b;
}

}  // namespace

TEST(ViewerScreenshot, TwoSmallTextsSideBySide) {
    QTemporaryDir dir;
    // Points profile settings at a temporary folder for the duration of the test.
    SetProfileFolderOverride(dir.path());
    {
        TViewerForm v;
        v.resize(860, 420);
        v.show();
        v.FSides[1].FileName = QStringLiteral("/home/dev/schema_a/RAISE_SALARY.sql");
        v.FSides[2].FileName = QStringLiteral("/home/dev/schema_b/RAISE_SALARY.sql");
        v.FComparison->LoadStream2(Text(Right));
        v.FComparison->LoadStream1(Text(Left));
        v.RunComparison();
        v.FListBox->SetItemIndex(2);
        v.FListBox->SetSelected(2, true);

        // With the v_limit line added on the right and COMMIT dropped from the left, aligning
        // fifteen lines against fifteen needs at least sixteen rows.
        EXPECT_GE(v.FListBox->Count(), 16);
        EXPECT_EQ(v.Summary->text().toStdString(), "5 section(s) different");

        const QImage shot = v.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // The picture is written to disk only when this variable names a file.
        const QString path = qEnvironmentVariable("TAVREL_VIEWER_SHOT");
        if (!path.isEmpty()) { EXPECT_TRUE(shot.save(path)); }
    }
    SetProfileFolderOverride(QString());
}
