// Report forms written as text for the tests, and a control that logs its
// printings.
#pragma once

#include "ReportComponents.h"
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::string ReportBytes(const std::string& Text) {
    return cstream::WriteComponentResource(cstream::TextToComponent(Text), "TEST");
}

inline std::unique_ptr<TReportForm> FormFromText(const std::string& Text) {
    return FormFromStream(ReportBytes(Text));
}

// A band in text form; Body holds its properties and child objects.
inline std::string Band(const std::string& Name, const std::string& Type, int Top, int Height,
                        const std::string& Body = "") {
    return "object " + Name + ": tQeBand\n Left = 0\n Top = " + std::to_string(Top) + "\n Width = 794\n Height = " +
           std::to_string(Height) + "\n BandType = " + Type + "\n" + Body + "end\n";
}

inline std::string Field(const std::string& Name, int Left = 0) {
    return "object " + Name + ": TQeField\n Left = " + std::to_string(Left) +
           "\n Top = 0\n Width = 100\n Height = 12\n AutoSize = False\nend\n";
}

inline std::string ReportForm(const std::string& Bands, const std::string& ReportProps = "") {
    return "object F: TForm\n ClientWidth = 794\n object R: TQeReport\n Orientation = poPortrait\n"
           " Papersize = qer_A4\n LeftMarginMM = 0\n RightMarginMM = 0\n" +
           ReportProps + " end\n" + Bands + "end\n";
}

// Logs "<name>:<print text>" for every printing into a shared list.
class TLogControl : public tQeControl {
public:
    TLogControl(TReportForm* Owner, std::vector<QString>* Log, QString Source = QString())
        : tQeControl(Owner), FLog(Log), FSource(std::move(Source)) {}
    void PrintOut(const TRect& R, const QString&) override {
        QString Text = Name;
        if (!FSource.isEmpty())
            if (auto* F = dynamic_cast<TQeField*>(Owner()->FindComponent(FSource)))
                Text += QLatin1Char(':') + F->GetPrintText();
        FLog->push_back(Text);
        Rects.push_back(R);
    }
    std::vector<TRect> Rects;

private:
    std::vector<QString>* FLog;
    QString FSource;
};

// Puts a logging control on the named band of Form.
inline TLogControl* AddLog(TReportForm& Form, const QString& BandName, std::vector<QString>* Log,
                           const QString& Source = QString()) {
    auto* B = dynamic_cast<tQeBand*>(Form.FindComponent(BandName));
    auto* C = Form.Add(std::make_unique<TLogControl>(&Form, Log, Source));
    C->Name = BandName;
    C->Width = 10;
    C->Height = 5;
    C->SetParent(B, false);
    return C;
}

// A scripted answer to the print dialog that prints to the PDF file Pdf.
inline std::function<int(QDialog&)> PrintToPdf(const QString& Pdf) {
    return [Pdf](QDialog& D) {
        auto* Dlg = qobject_cast<QPrintDialog*>(&D);
        if (!Dlg)
            return int(QDialog::Rejected);
        Dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        Dlg->printer()->setOutputFileName(Pdf);
        return int(QDialog::Accepted);
    };
}
