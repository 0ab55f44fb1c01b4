// Helpers shared by the viewer's loading, navigation and strip tests.
#pragma once

#include "ViewerForm.h"
#include "settings/ProfileFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// A viewer whose settings file lives in a folder of its own.
class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        SetProfileFolderOverride(FDir.path());
    }
    void TearDown() override { SetProfileFolderOverride(QString()); }
    // Writes a file of the test's folder and returns its path.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir FDir;
};

// Whether any pixel of area has colour c.
inline bool HasColor(const QImage& img, const QRect& area, const QColor& c) {
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

// The line kinds by one letter, for tables of rows.
constexpr TLineKind M = lkMatch, D = lkDifferent, L = lkOnly1, R = lkOnly2;

// A shown viewer of a size every row test fits in.
inline void Show(TViewerForm& v) {
    v.resize(640, 300);
    v.show();
}

inline QByteArray NumberedLines(int count, const char* prefix) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += QByteArray(prefix) + QByteArray::number(i) + "\r\n";
    return text;
}

// Attaches two texts as the main window does and runs the comparison.
inline void AttachAndRun(TViewerForm& v, const QByteArray& left, const QByteArray& right) {
    QIODevice* old1 = v.FComparison->Stream1();
    QIODevice* old2 = v.FComparison->Stream2();
    auto* b1 = new QBuffer;
    b1->setData(left);
    b1->open(QIODevice::ReadOnly);
    auto* b2 = new QBuffer;
    b2->setData(right);
    b2->open(QIODevice::ReadOnly);
    v.FComparison->LoadStream1(b1);
    v.FComparison->LoadStream2(b2);
    delete old1;
    delete old2;
    v.RunComparison();
}

// Replaces the result by one line per given kind (3 left only, 4 right
// only, else both sides) over texts long enough for every line, and
// rebuilds the rows.
inline void UseKinds(TViewerForm& v, const std::vector<TLineKind>& kinds) {
    AttachAndRun(v, NumberedLines(int(kinds.size()), "l"), NumberedLines(int(kinds.size()), "r"));
    v.FComparison->Results->Clear();
    int l1 = 0, l2 = 0;
    for (TLineKind k : kinds) {
        TLineResult rec;
        rec.Kind = k;
        if (k != lkOnly2) rec.Line1 = l1++;
        if (k != lkOnly1) rec.Line2 = l2++;
        v.FComparison->Results->Add(rec);
    }
    v.BuildDisplay(0);
}
