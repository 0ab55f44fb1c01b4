// Reading a report definition file into a new form.
#include "ReportComponents.h"

#include "streams/ComponentStream.h"
#include "charset/SystemCharset.h"
#include "files/RegularFile.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <functional>
#include <map>

using cstream::TComponentObject;
using cstream::TStreamValue;
using cstream::TValueKind;

namespace {

// A type of its own so that Component can catch value errors and prefix them with the object and
// property name, while other errors, such as an unknown class, pass through unchanged.
class EPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Marked noreturn so that converters such as BoolOf and StrOf may end in a call to it without
// returning a value.
[[noreturn]] void InvalidValue() { throw EPropertyError("Invalid property value"); }

int IntOf(const TStreamValue& V) {
    if (!V.IsInteger())
        InvalidValue();
    return static_cast<int>(V.Int);
}

// Places, sizes and font heights: a definition's values far beyond any
// page are brought back so that sums and scalings of them cannot overflow.
int CoordOf(const TStreamValue& V) {
    if (!V.IsInteger())
        InvalidValue();
    // Any integer outside ±32767 is clamped to the nearer bound, so a Left of 100000 is read as
    // 32767.
    constexpr std::int64_t Limit = 32767;
    return static_cast<int>(std::clamp<std::int64_t>(V.Int, -Limit, Limit));
}

bool BoolOf(const TStreamValue& V) {
    if (V.Kind == TValueKind::True)
        return true;
    if (V.Kind == TValueKind::False)
        return false;
    InvalidValue();
}

QString StrOf(const TStreamValue& V) {
    switch (V.Kind) {
    case TValueKind::String:
    // Single-byte strings are taken as Latin-1; only the UTF-8 and wide kinds carry other
    // characters exactly.
    case TValueKind::LString: return QString::fromLatin1(V.Str.data(), qsizetype(V.Str.size()));
    case TValueKind::Utf8String: return QString::fromUtf8(V.Str.data(), qsizetype(V.Str.size()));
    case TValueKind::WString: return QString::fromUtf16(V.WStr.data(), qsizetype(V.WStr.size()));
    default: InvalidValue();
    }
}

// Identifier values of an enumeration, by their position.
template <class E>
E EnumOf(const TStreamValue& V, std::initializer_list<const char*> Names) {
    // Names are matched without regard to letter case, and the result is the name's position in
    // the list, so each list must follow its enumeration's order: "QER_PAGENUM" among the sys data
    // types gives 3, qer_PageNum.
    if (V.Kind != TValueKind::Ident)
        InvalidValue();
    int I = 0;
    for (const char* N : Names) {
        if (QString::fromLatin1(N).compare(QString::fromStdString(V.Str), Qt::CaseInsensitive) == 0)
            return static_cast<E>(I);
        ++I;
    }
    InvalidValue();
}

// Colours: a COLORREF number (blue in the high byte) or a colour name.
QColor ColorOf(const TStreamValue& V) {
    if (V.IsInteger()) {
        const auto C = static_cast<std::uint32_t>(V.Int);
        // The low byte is red, so 0x0000FF reads as pure red and 0xFF0000 as pure blue.
        return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
    }
    if (V.Kind != TValueKind::Ident)
        InvalidValue();
    static const std::map<std::string, QColor> Names = {
        {"clblack", QColor(0, 0, 0)},         {"clmaroon", QColor(128, 0, 0)},
        {"clgreen", QColor(0, 128, 0)},       {"clolive", QColor(128, 128, 0)},
        {"clnavy", QColor(0, 0, 128)},        {"clpurple", QColor(128, 0, 128)},
        {"clteal", QColor(0, 128, 128)},      {"clgray", QColor(128, 128, 128)},
        {"clsilver", QColor(192, 192, 192)},  {"clred", QColor(255, 0, 0)},
        {"cllime", QColor(0, 255, 0)},        {"clyellow", QColor(255, 255, 0)},
        {"clblue", QColor(0, 0, 255)},        {"clfuchsia", QColor(255, 0, 255)},
        {"claqua", QColor(0, 255, 255)},      {"clwhite", QColor(255, 255, 255)},
        {"clbtnface", QColor(192, 192, 192)}, {"clwindow", QColor(255, 255, 255)},
        {"clwindowtext", QColor(0, 0, 0)},    {"clbtntext", QColor(0, 0, 0)},
        {"clbtnshadow", QColor(128, 128, 128)}, {"clbtnhighlight", QColor(255, 255, 255)},
        {"clhighlight", QColor(0, 0, 128)},
    };
    // The identifier is lowercased before the lookup, so clRed, CLRED and clred all find the same
    // entry; a name missing from the table is an invalid value.
    std::string Key = V.Str;
    for (char& C : Key)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    auto It = Names.find(Key);
    if (It == Names.end())
        InvalidValue();
    return It->second;
}

bool SetFont(TQeFont& F, const std::string& Sub, const TStreamValue& V) {
    // Size is in points and becomes a negative pixel height, rounded to nearest: size 8 at 96
    // pixels per inch gives (768 + 36) / 72 = 11, stored as -11. A sub-property not handled here
    // returns false, which the caller reports as an unknown property.
    if (Sub == "Name")
        F.Name = StrOf(V);
    else if (Sub == "Height")
        F.Height = CoordOf(V);
    else if (Sub == "Size")
        F.Height = -((CoordOf(V) * ScreenPixelsPerInch() + 36) / 72);
    else if (Sub == "Color")
        F.Color = ColorOf(V);
    else if (Sub == "Charset")
        F.Charset = V.IsInteger() ? IntOf(V) : 1;
    else if (Sub == "Pitch")
        ;  // no bearing on the printed text
    else if (Sub == "Style") {
        if (V.Kind != TValueKind::Set)
            InvalidValue();
        // The set lists every style that is on, so all four flags are cleared first; a Style of
        // [fsBold] therefore also turns off an italic read earlier.
        F.Bold = F.Italic = F.Underline = F.StrikeOut = false;
        for (const std::string& E : V.Elements) {
            if (E == "fsBold") F.Bold = true;
            else if (E == "fsItalic") F.Italic = true;
            else if (E == "fsUnderline") F.Underline = true;
            else if (E == "fsStrikeOut") F.StrikeOut = true;
            else InvalidValue();
        }
    } else
        return false;
    return true;
}

// Properties every component and every placed component carries.
bool SetCommon(TQeComponent& C, const std::string& Prop, const TStreamValue& V) {
    // Tag is accepted for every component; the placement and font properties below are accepted
    // only for visual ones.
    if (Prop == "Tag") {
        C.Tag = IntOf(V);
        return true;
    }
    auto* Vis = dynamic_cast<TQeVisual*>(&C);
    if (!Vis)
        return false;
    if (Prop == "Left") Vis->Left = CoordOf(V);
    else if (Prop == "Top") Vis->Top = CoordOf(V);
    else if (Prop == "Width") Vis->Width = CoordOf(V);
    else if (Prop == "Height") Vis->Height = CoordOf(V);
    else if (Prop == "Color" && !dynamic_cast<TQeShape*>(&C) && !dynamic_cast<tQeImage*>(&C)) Vis->Color = ColorOf(V);
    else if (Prop == "ParentFont" && !dynamic_cast<TQeShape*>(&C) && !dynamic_cast<tQeImage*>(&C)) Vis->ParentFont = BoolOf(V);
    else if (Prop == "Enabled") Vis->Enabled = BoolOf(V);
    else if (Prop.rfind("Font.", 0) == 0 && !dynamic_cast<TQeShape*>(&C) && !dynamic_cast<tQeImage*>(&C)) {
        if (!SetFont(Vis->Font, Prop.substr(5), V))
            return false;
        // A font of its own replaces the parent's.
        Vis->ParentFont = false;
    } else
        return false;
    return true;
}

bool SetLabel(TQeLabel& L, const std::string& Prop, const TStreamValue& V) {
    // A sys field takes no Caption here, because its caption comes from UpdateCaption when it is
    // loaded; a Caption entry for one ends as an unknown property.
    if (Prop == "Caption" && !dynamic_cast<TQeSysField*>(&L)) L.Caption = StrOf(V);
    else if (Prop == "Alignment") L.Alignment = EnumOf<TAlignment>(V, {"taLeftJustify", "taRightJustify", "taCenter"});
    else if (Prop == "AutoSize") L.AutoSize = BoolOf(V);
    else if (Prop == "Transparent") L.Transparent = BoolOf(V);
    else if (Prop == "WordWrap") L.WordWrap = BoolOf(V);
    else if (Prop == "visible" || Prop == "Visible") L.visible = BoolOf(V);
    else if (Prop == "DataType" && dynamic_cast<TQeSysField*>(&L))
        static_cast<TQeSysField&>(L).SetDataType(EnumOf<tQeSysDataType>(
            V, {"qer_Time", "qer_Date", "qer_DateTime", "qer_PageNum", "qer_Counter", "qer_Count", "qer_FormName"}));
    else
        return false;
    return true;
}

bool SetPen(TQePen& P, const std::string& Sub, const TStreamValue& V) {
    if (Sub == "Color") P.Color = ColorOf(V);
    else if (Sub == "Width") P.Width = CoordOf(V);
    else if (Sub == "Style") {
        // Indexed by the position EnumOf returns, so this table follows the order of the names
        // below; psClear draws nothing and psInsideFrame draws as a solid line.
        static const Qt::PenStyle Styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
        P.Style = Styles[EnumOf<int>(V, {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                         "psInsideFrame"})];
    } else
        return false;
    return true;
}

bool SetBrush(TQeBrush& B, const std::string& Sub, const TStreamValue& V) {
    if (Sub == "Color") B.Color = ColorOf(V);
    else if (Sub == "Style") {
        // Follows the order of the names below; bsClear gives no fill.
        static const Qt::BrushStyle Styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern,
                                                Qt::DiagCrossPattern};
        B.Style = Styles[EnumOf<int>(V, {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                         "bsBDiagonal", "bsCross", "bsDiagCross"})];
    } else
        return false;
    return true;
}

// Picture data: the graphic's class name as a short string, then its data;
// a bitmap's data is its size and a BMP file. Other graphics are no bitmap.
QImage PictureOf(const TStreamValue& V) {
    if (V.Kind != TValueKind::Binary)
        InvalidValue();
    const std::string& D = V.Str;
    // Empty data is no picture rather than an error.
    if (D.empty())
        return QImage();
    // The first byte is the length of the class name; a class other than TBitmap yields a null
    // image, not an error.
    const std::size_t NameLen = static_cast<unsigned char>(D[0]);
    if (1 + NameLen > D.size())
        InvalidValue();
    const std::string Class = D.substr(1, NameLen);
    if (Class != "TBitmap")
        return QImage();
    std::size_t Pos = 1 + NameLen;
    if (Pos + 4 > D.size())
        InvalidValue();
    std::uint32_t Size = 0;
    // The four size bytes are little-endian: bytes 10 00 00 00 give a size of 16.
    for (int I = 3; I >= 0; --I)
        Size = (Size << 8) | static_cast<unsigned char>(D[Pos + std::size_t(I)]);
    Pos += 4;
    // Compared against the bytes that remain rather than Pos + Size, so a huge size cannot wrap
    // around and pass the check.
    if (Size > D.size() - Pos)
        InvalidValue();
    QImage Img;
    if (!Img.loadFromData(reinterpret_cast<const uchar*>(D.data() + Pos), int(Size), "BMP"))
        InvalidValue();
    return Img;
}

// A detail link names its bands and field, which may be read after the link, so each reference is
// kept here and resolved once every component exists.
struct TPendingRef {
    TQeDetailLink* Link;
    std::string Prop;
    std::string Target;
};

class TFormReader {
public:
    explicit TFormReader(TReportForm& Form) : F(Form) {}

    // The order matters: every component is read before references are resolved, the references
    // are resolved before any Loaded call, and bands are widened last.
    void Root(const TComponentObject& Obj) {
        F.Name = QString::fromStdString(Obj.Name);
        for (const auto& P : Obj.Properties) {
            // ClientWidth always overwrites the width, while Width is taken only while no width
            // has been read yet, so ClientWidth wins in either order.
            if (P.Name == "ClientWidth")
                F.ClientWidth = CoordOf(P.Value);
            else if (P.Name == "Width" && F.ClientWidth == 0)
                F.ClientWidth = CoordOf(P.Value);
            else if (P.Name.rfind("Font.", 0) == 0)
                SetFont(F.Font, P.Name.substr(5), P.Value);
            // The form's own window settings have no bearing on a report.
        }
        for (const auto& Child : Obj.Children)
            Component(Child, nullptr);
        for (const auto& Ref : Refs)
            Resolve(Ref);
        for (const auto& C : F.Components())
            C->Loaded();
        // Top-aligned bands span the form's width.
        if (F.ClientWidth > 0)
            for (const auto& C : F.Components())
                if (auto* B = dynamic_cast<tQeBand*>(C.get()); B && B->AlignTop) {
                    // Every band left top-aligned is stretched to the form's width, whatever Left
                    // and Width the file gave it.
                    B->Left = 0;
                    B->Width = F.ClientWidth;
                }
    }

private:
    TReportForm& F;
    std::vector<TPendingRef> Refs;

    std::unique_ptr<TQeComponent> Create(const std::string& Class) {
        if (Class == "TQeReport") return std::make_unique<TQeReport>(&F);
        if (Class == "tQeBand") return std::make_unique<tQeBand>(&F);
        if (Class == "TQeLabel") return std::make_unique<TQeLabel>(&F);
        if (Class == "TQeField") return std::make_unique<TQeField>(&F);
        if (Class == "TQeSysField") return std::make_unique<TQeSysField>(&F);
        if (Class == "TQeShape") return std::make_unique<TQeShape>(&F);
        if (Class == "tQeImage") return std::make_unique<tQeImage>(&F);
        if (Class == "TQeDetailLink") return std::make_unique<TQeDetailLink>(&F);
        throw std::runtime_error("Class " + Class + " not found");
    }

    void Component(const TComponentObject& Obj, TQeVisual* Parent) {
        // Added before anything else is read, so the form owns the component even when a later
        // step throws.
        TQeComponent* C = F.Add(Create(Obj.ClassName));
        C->Name = QString::fromStdString(Obj.Name);
        // Placed before its properties are read; a component without a parent goes on the form,
        // and SetParent throws when the class cannot live where it was put.
        if (auto* Vis = dynamic_cast<TQeVisual*>(C))
            Vis->SetParent(Parent, Parent == nullptr);
        for (const auto& P : Obj.Properties) {
            try {
                if (!Property(*C, P.Name, P.Value))
                    throw EPropertyError("Property " + P.Name + " does not exist");
            } catch (const EPropertyError& E) {
                // The message names the object and the property, e.g. "Error reading
                // Label1.Alignment: Invalid property value".
                throw std::runtime_error("Error reading " + Obj.Name + "." + P.Name + ": " + E.what());
            }
        }
        auto* Vis = dynamic_cast<TQeVisual*>(C);
        for (const auto& Child : Obj.Children) {
            // Checked only when children exist, so a childless non-visual component passes.
            if (!Vis)
                throw std::runtime_error("Error reading " + Obj.Name + ": " + Obj.ClassName +
                                         " cannot hold other components");
            Component(Child, Vis);
        }
    }

    bool Property(TQeComponent& C, const std::string& Prop, const TStreamValue& V) {
        // Report and detail-link properties are decided here alone and never reach SetCommon, so
        // these components accept only the names listed.
        if (auto* R = dynamic_cast<TQeReport*>(&C)) {
            if (Prop == "Tag") R->Tag = IntOf(V);
            // Through the setters, which hand the values on to the page target.
            else if (Prop == "Orientation")
                R->SetOrientation(EnumOf<TPrinterOrientation>(V, {"poPortrait", "poLandscape"}));
            else if (Prop == "Papersize")
                R->SetPapersize(EnumOf<tPapersize>(V, {"qer_A4", "qer_A5", "qer_Legal", "qer_Letter"}));
            else if (Prop == "LeftMarginMM") R->SetLeftMarginMM(IntOf(V));
            else if (Prop == "RightMarginMM") R->SetRightMarginMM(IntOf(V));
            else if (Prop == "ReportTitle") R->ReportTitle = StrOf(V);
            else return false;
            return true;
        }
        if (auto* L = dynamic_cast<TQeDetailLink*>(&C)) {
            if (Prop == "Tag") {
                L->Tag = IntOf(V);
                return true;
            }
            if (Prop != "GroupBand" && Prop != "GroupHeader" && Prop != "GroupFooter" && Prop != "DataSource")
                return false;
            // A nil reference leaves the pointer null; only an identifier is kept for later
            // resolution.
            if (V.Kind == TValueKind::Nil)
                return true;
            if (V.Kind != TValueKind::Ident)
                InvalidValue();
            Refs.push_back({L, Prop, V.Str});
            return true;
        }
        // Common properties are tried first, so a band or control never reaches its own branch for
        // Left, Tag and the like.
        if (SetCommon(C, Prop, V))
            return true;
        if (auto* B = dynamic_cast<tQeBand*>(&C)) {
            if (Prop == "BandType")
                B->BandType = EnumOf<tQeBandType>(
                    V, {"qer_Title", "qer_PageHeader", "qer_DetailHeader", "qer_Detail", "qer_DetailFooter",
                        "qer_PageFooter", "qer_ReportFooter", "qer_NewPage", "qer_GroupHeader", "qer_GroupFooter"});
            else if (Prop == "AltColor") B->AltColor = BoolOf(V);
            else if (Prop == "Ruler") B->Ruler = EnumOf<tQeRulerType>(V, {"qer_none", "qer_cmH", "qer_cmHV", "qer_cmV"});
            else if (Prop == "ClipMode") B->ClipMode = EnumOf<tClipMode>(V, {"cm_Clip", "cm_Expand", "cm_Overwrite"});
            else if (Prop == "Align")
                B->AlignTop = EnumOf<int>(V, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}) == 1;
            else return false;
            return true;
        }
        if (auto* L = dynamic_cast<TQeLabel*>(&C))
            return SetLabel(*L, Prop, V);
        if (auto* S = dynamic_cast<TQeShape*>(&C)) {
            if (Prop == "Shape")
                S->Shape = EnumOf<TShapeType>(
                    V, {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
            else if (Prop == "visible" || Prop == "Visible") S->visible = BoolOf(V);
            else if (Prop.rfind("Pen.", 0) == 0) return SetPen(S->Pen, Prop.substr(4), V);
            else if (Prop.rfind("Brush.", 0) == 0) return SetBrush(S->Brush, Prop.substr(6), V);
            else return false;
            return true;
        }
        if (auto* I = dynamic_cast<tQeImage*>(&C)) {
            if (Prop == "Picture.Data") I->SetPicture(PictureOf(V));
            else if (Prop == "Stretch") I->Stretch = BoolOf(V);
            else if (Prop == "Center") I->Center = BoolOf(V);
            else if (Prop == "Autosize" || Prop == "AutoSize") I->SetAutoSize(BoolOf(V));
            else if (Prop == "visible" || Prop == "Visible") I->visible = BoolOf(V);
            else return false;
            return true;
        }
        return false;
    }

    void Resolve(const TPendingRef& Ref) {
        // The lookup ignores letter case and takes the first component of that name; a name that
        // matches nothing, or matches a component of the wrong class, fails the whole load.
        TQeComponent* Target = F.FindComponent(QString::fromStdString(Ref.Target));
        auto Fail = [&] {
            throw std::runtime_error("Invalid property value: " + Ref.Prop + " = " + Ref.Target);
        };
        if (Ref.Prop == "DataSource") {
            auto* Field = dynamic_cast<TQeField*>(Target);
            if (!Field)
                Fail();
            Ref.Link->DataSource = Field;
            return;
        }
        auto* Band = dynamic_cast<tQeBand*>(Target);
        if (!Band)
            Fail();
        if (Ref.Prop == "GroupBand")
            Ref.Link->SetGroupBand(Band);
        else if (Ref.Prop == "GroupHeader")
            Ref.Link->GroupHeader = Band;
        else
            Ref.Link->GroupFooter = Band;
    }
};

}  // namespace

std::unique_ptr<TReportForm> FormFromStream(std::string_view FileBytes) {
    // Errors from the stream reader, such as a missing resource header, propagate to the caller
    // unchanged.
    const TComponentObject Root = cstream::ReadComponent(FileBytes, /*RequireResourceHeader=*/true);
    auto Form = std::make_unique<TReportForm>();
    TFormReader(*Form).Root(Root);
    return Form;
}

bool LoadReportForm(const QString& FileName, TQeReport*& Report, std::unique_ptr<TReportForm>& Form) {
    // Only a regular file is read: a pipe would hold the program up, a
    // device would fill its memory. A name that leads nowhere is a missing
    // file, which the caller reports; anything else that cannot be read
    // says why.
    files::TRegularFile File(QFile::encodeName(FileName).toStdString());
    // A missing file returns false with no message, leaving Report and Form untouched.
    if (File.Missing())
        return false;
    try {
        std::string Bytes;
        // INT64_MAX sets no size limit of its own on this read; the file's reason for failing is
        // appended to the message.
        if (!File.IsOpen() || !File.ReadAll(Bytes, INT64_MAX))
            throw std::runtime_error("Cannot open file \"" + FileName.toStdString() + "\". " + File.Reason());
        auto NewForm = FormFromStream(Bytes);
        TQeReport* Found = FindReport(*NewForm);
        // A definition without a report component is dropped with no message, and the caller's
        // Form and Report keep their old values.
        if (!Found)
            return false;
        // Form and Report are replaced only after the whole read has succeeded.
        Form = std::move(NewForm);
        Report = Found;
        return true;
    } catch (const std::exception& E) {
        // Every read or parse error ends here: its text is decoded from the system character set,
        // shown in an error box, and the load reports false.
        ui::ShowError(QApplication::activeWindow(), charset::Decode(E.what()));
        return false;
    }
}
