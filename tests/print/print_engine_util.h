// Helpers shared by the print engine's spooling and drawing tests.
#pragma once

#include "PrintEngine.h"

#include <QDir>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QTextItem>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

// Builds a plain font spec with the given name and size: not bold, not italic, and color 0.
inline TFontSpec PrintFont(const char* Name, int Size) {
    TFontSpec F;
    F.Name = QString::fromLatin1(Name);
    F.Size = Size;
    F.Bold = false;
    F.Italic = false;
    F.Color = 0;
    return F;
}

// The fonts of the viewer's report: 10 point (height -13), 6 point (-8) and
// a fixed pitch 10 point (-13).
inline void AddReportFonts(TTwReport& R) {
    R.Fonts->AddFont(PrintFont("Arial", 10));
    R.Fonts->AddFont(PrintFont("Arial", 6));
    R.Fonts->AddFont(PrintFont("Courier New", 10));
}

// Each value is cut to its low byte by the uint8_t cast, so 256 becomes 0 and -1 becomes 255.
inline std::vector<uint8_t> Bytes(std::initializer_list<int> L) {
    std::vector<uint8_t> B;
    for (int V : L)
        B.push_back(uint8_t(V));
    return B;
}

// A text line record.
inline std::vector<uint8_t> LineRecord(int Layout, const QByteArray& Text) {
    // The buffer holds the text plus two bytes, all zero at first. Byte 0 takes Layout, the text
    // fills bytes 1 to size, and the last byte stays zero. For example, Layout 3 with "ab" gives
    // {3, 'a', 'b', 0}.
    std::vector<uint8_t> B(size_t(Text.size()) + 2, 0);
    B[0] = uint8_t(Layout);
    for (qsizetype I = 0; I < Text.size(); ++I)
        B[size_t(I) + 1] = uint8_t(Text[I]);
    return B;
}

// Concatenates the parts in list order. An empty list gives an empty buffer.
inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> Parts) {
    std::vector<uint8_t> B;
    for (const auto& P : Parts)
        B.insert(B.end(), P.begin(), P.end());
    return B;
}

// Loads the page into the report and returns its buffer by value, so a later LoadPage does not
// change the bytes the test holds.
inline std::vector<uint8_t> PageBytes(TTwReport& R, int Page) {
    R.LoadPage(Page);
    return R.PageBuffer;
}

// Points the temporary folder at a folder of the test's own, so that spool
// files can be counted and looked at.
class PrintEngineFixture : public ::testing::Test {
protected:
    // The old TMPDIR is saved before it is overwritten, so TearDown can put it back. The last
    // check proves that QDir::tempPath now follows the variable. A failed ASSERT here ends the
    // test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        const char* Old = std::getenv("TMPDIR");
        FHadTmp = Old != nullptr;
        if (Old)
            FOldTmp = Old;
        SetTempFolder(FTemp.path());
        ASSERT_EQ(QDir::tempPath(), QDir(FTemp.path()).absolutePath());
    }
    // Restores TMPDIR, or unsets it if it was not set before. FTemp removes its folder later, when
    // the fixture is destroyed.
    void TearDown() override {
        if (FHadTmp)
            qputenv("TMPDIR", FOldTmp);
        else
            qunsetenv("TMPDIR");
    }
    // QDir::tempPath reads TMPDIR, so spool files made through the temp folder land in the test's
    // own folder.
    static void SetTempFolder(const QString& Path) { qputenv("TMPDIR", QFile::encodeName(Path)); }
    // Returns file names only, hidden and system ones included; subfolders are not listed.
    QStringList SpoolFiles() const {
        return QDir(FTemp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // A report with the three fonts, begun.
    std::unique_ptr<TTwReport> NewReport() {
        // The fonts are added before BeginReport is called.
        auto R = std::make_unique<TTwReport>();
        AddReportFonts(*R);
        R->BeginReport();
        return R;
    }

    // Created with the fixture, before SetUp runs; isValid is false if the folder could not be
    // made.
    QTemporaryDir FTemp;
    // Tells an unset TMPDIR apart from one that was set, so TearDown restores the variable exactly
    // as it was.
    bool FHadTmp = false;
    QByteArray FOldTmp;
};

// ---- a paint device that records what is drawn on it --------------------------

struct TDrawnText {
    QString Text;
    QPointF At;  // start of the baseline
    // The advance width of the text item as the painter passed it.
    qreal Width = 0;
    QFont Font;
    QColor Color;
    QRectF Clip;  // empty when none
};

struct TDrawnLine {
    QLineF Line;
    // The pen width in effect when the line was drawn.
    qreal PenWidth = 0;
};

struct TDrawnFill {
    QRectF Rect;
    Qt::BrushStyle Style = Qt::NoBrush;
    QColor Color;
};

// A paint engine that records drawing calls instead of rasterizing them. updateState keeps the
// current pen, brush and clip, and each draw call stores the shape together with the state current
// at that moment. Tests read Texts, Lines and Fills afterwards.
class TRecordingEngine : public QPaintEngine {
public:
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the parts flagged dirty change. A clip region and a clip path both reduce to their
    // bounding rectangle, and clipping counts as on unless the operation is Qt::NoClip.
    void updateState(const QPaintEngineState& S) override {
        if (S.state() & DirtyPen)
            FPen = S.pen();
        if (S.state() & DirtyBrush)
            FBrush = S.brush();
        if (S.state() & DirtyClipEnabled)
            FClipOn = S.isClipEnabled();
        if (S.state() & DirtyClipRegion) {
            FClip = S.clipRegion().boundingRect();
            FClipOn = S.clipOperation() != Qt::NoClip;
        }
        if (S.state() & DirtyClipPath) {
            FClip = S.clipPath().boundingRect();
            FClipOn = S.clipOperation() != Qt::NoClip;
        }
    }
    // Pixmaps are accepted but not recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF& P, const QTextItem& Item) override {
        // The clip is stored only while clipping is on; otherwise the text gets an empty
        // rectangle.
        Texts.push_back({Item.text(), P, Item.width(), Item.font(), FPen.color(), FClipOn ? FClip : QRectF()});
    }
    void drawLines(const QLineF* L, int N) override {
        for (int I = 0; I < N; ++I)
            Lines.push_back({L[I], FPen.widthF()});
    }
    void drawLines(const QLine* L, int N) override {
        for (int I = 0; I < N; ++I)
            Lines.push_back({QLineF(L[I]), FPen.widthF()});
    }
    void drawRects(const QRectF* R, int N) override {
        for (int I = 0; I < N; ++I)
            Fills.push_back({R[I], FBrush.style(), FBrush.color()});
    }
    void drawRects(const QRect* R, int N) override {
        for (int I = 0; I < N; ++I)
            Fills.push_back({QRectF(R[I]), FBrush.style(), FBrush.color()});
    }
    // Paths and polygons are kept only as their bounding rectangle with the current brush. A
    // shape's outline drawn as a path therefore shows up in Fills, not in Lines.
    void drawPath(const QPainterPath& P) override { Fills.push_back({P.boundingRect(), FBrush.style(), FBrush.color()}); }
    void drawPolygon(const QPointF* P, int N, PolygonDrawMode) override {
        QPolygonF Poly;
        for (int I = 0; I < N; ++I)
            Poly << P[I];
        Fills.push_back({Poly.boundingRect(), FBrush.style(), FBrush.color()});
    }

    // Empties the three lists but keeps the pen, brush and clip state.
    void Clear() {
        Texts.clear();
        Lines.clear();
        Fills.clear();
    }
    // Returns the first text that matches exactly, or nullptr. The pointer goes stale once Texts
    // grows or is cleared.
    const TDrawnText* Find(const QString& Text) const {
        for (const TDrawnText& T : Texts)
            if (T.Text == Text)
                return &T;
        return nullptr;
    }

    std::vector<TDrawnText> Texts;
    std::vector<TDrawnLine> Lines;
    std::vector<TDrawnFill> Fills;

private:
    QPen FPen;
    QBrush FBrush;
    QRectF FClip;
    bool FClipOn = false;
};

// A paint device that hands painters the recording engine. Its size and resolution come from
// metric.
class TRecordingDevice : public QPaintDevice {
public:
    explicit TRecordingDevice(int Dpi = 96) : FDpi(Dpi) {}
    // paintEngine is const but must return a writable engine, which is why Engine is mutable.
    QPaintEngine* paintEngine() const override { return &Engine; }
    mutable TRecordingEngine Engine;

protected:
    int metric(PaintDeviceMetric M) const override {
        switch (M) {
        // Width and height are 17 inches at FDpi; at 96 dpi that is 1632 pixels. The 432 mm
        // matches 17 inches, since 17 × 25.4 is 431.8.
        case PdmWidth: return FDpi * 17;
        case PdmHeight: return FDpi * 17;
        case PdmWidthMM:
        case PdmHeightMM: return 432;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return FDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        // Any metric not listed reports 0.
        default: return 0;
        }
    }

private:
    int FDpi;
};
