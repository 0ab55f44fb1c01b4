// The report definition file as Print Report reads it, compiled or in its
// text form, and every page of the report built from it.
#include "FuzzSupport.h"

#include "PageTarget.h"
#include "ReportComponents.h"
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <exception>
#include <memory>

using namespace cstream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    std::string Bytes;
    if (IsBinaryForm(Input)) {
        Bytes = std::string(Input);
    } else {
        try {
            Bytes = WriteComponentResource(TextToComponent(Input), "FUZZ");
        } catch (const EComponentStreamError&) {
            return 0;
        }
    }
    std::unique_ptr<TReportForm> Form;
    try {
        Form = FormFromStream(Bytes);
    } catch (const std::exception&) {
        return 0;  // refused with the reader's text, as the program shows it
    }
    if (TQeReport* Report = FindReport(*Form)) {
        SetScreenPixelsPerInch(96);
        tPages Pages;
        Report->BuildPages(Pages);
        FreeQePrinter();
    }
    return 0;
}
