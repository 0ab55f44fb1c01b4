// Helpers shared by the engine tests: texts as in-memory streams and result
// lists as plain tuples.
#pragma once

#include "TextComparison.h"
#include "ui/UiServices.h"

#include <QBuffer>
#include <QByteArray>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

// Records the engine's message boxes; the engine runs no dialog. Installs
// itself for its lifetime.
class TMessageRecorder : public ui::IUiServices {
public:
    TMessageRecorder() : FPrevious(ui::InstalledServices()) { ui::SetServices(this); }
    ~TMessageRecorder() override { ui::SetServices(FPrevious); }
    ui::TMsgResult MessageBox(QWidget*, const ui::TMessage& Msg) override {
        Messages.push_back(Msg);
        return ui::TMsgResult::OK;
    }
    int ExecDialog(QDialog&) override { return 0; }
    bool OpenUrl(const QString&) override { return false; }
    std::vector<ui::TMessage> Messages;

private:
    ui::IUiServices* FPrevious;
};

// A text held in memory and readable as a seekable stream.
class TTextStream {
public:
    explicit TTextStream(const std::string& Text) : FData(Text.data(), qsizetype(Text.size())) {
        FBuffer.setBuffer(&FData);
        FBuffer.open(QIODevice::ReadOnly);
    }
    QIODevice* Device() { return &FBuffer; }
    QByteArray& Data() { return FData; }  // changing it changes the text under a reader

private:
    QByteArray FData;
    QBuffer FBuffer;
};

inline std::string JoinLines(const std::vector<std::string>& Lines) {
    std::string S;
    for (const auto& L : Lines)
        S += L + "\r\n";
    return S;
}

// (line 1 or -1, line 2 or -1, kind) for every result line.
using TResultRow = std::tuple<int, int, int>;

inline std::vector<TResultRow> ResultRows(const TTextComparison& E) {
    std::vector<TResultRow> Rows;
    for (int I = 0; I < E.Count(); ++I) {
        const TLineResult R = E.Results->Get(I);
        Rows.emplace_back(R.Line1, R.Line2, int(R.Kind));
    }
    return Rows;
}

// An engine over two in-memory texts (nullptr texts leave a side without stream).
struct TEngineFixture {
    std::unique_ptr<TTextStream> S1, S2;
    TTextComparison E;

    void Load(const std::string* Text1, const std::string* Text2) {
        S1 = Text1 ? std::make_unique<TTextStream>(*Text1) : nullptr;
        S2 = Text2 ? std::make_unique<TTextStream>(*Text2) : nullptr;
        E.LoadStream1(S1 ? S1->Device() : nullptr);
        E.LoadStream2(S2 ? S2->Device() : nullptr);
    }
    void LoadLines(const std::vector<std::string>& A, const std::vector<std::string>& B) {
        const std::string T1 = JoinLines(A), T2 = JoinLines(B);
        Load(&T1, &T2);
    }
};
