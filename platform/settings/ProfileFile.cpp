#include "ProfileFile.h"

#include "files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdint>
#include <stdexcept>

namespace {

QString& FolderOverride() {
    static QString folder;
    return folder;
}

QStringList MachineProfileFolders() {
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts))
        // A relative entry would depend on the working folder: XDG says to
        // ignore it.
        if (!QDir::isRelativePath(folder)) folders.append(folder);
    if (folders.isEmpty()) folders.append(QStringLiteral("/etc/xdg"));
    return folders;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// What the reader strips around names and values: the blanks and line-end
// leftovers of a hand-edited file. Only ASCII: bytes such as A0 and 85 are
// parts of characters in the file's 8-bit text (UTF-8's "à" ends in A0).
bool IsPadding(QChar c) { return IsBlank(c) || c == u'\r' || c == u'\v' || c == u'\f'; }

QString Trimmed(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsPadding(s[b])) ++b;
    while (e > b && IsPadding(s[e - 1])) --e;
    return s.mid(b, e - b);
}

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    return -1;
}

struct ParsedLine {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;   // section or key name, trimmed
    QString value;  // key value, trimmed and unquoted
};

ParsedLine ParseLine(const QString& line) {
    ParsedLine p;
    int i = 0;
    while (i < line.size() && (IsBlank(line[i]) || line[i] == u'\r')) ++i;
    if (i >= line.size() || line[i] == u';') return p;
    if (line[i] == u'[') {
        int close = line.indexOf(u']', i + 1);
        p.kind = ParsedLine::Section;
        p.name = Trimmed(line.mid(i + 1, close < 0 ? -1 : close - i - 1));
        return p;
    }
    int eq = line.indexOf(u'=', i);
    if (eq < 0) return p;
    p.kind = ParsedLine::Key;
    p.name = Trimmed(line.mid(i, eq - i));
    QString v = Trimmed(line.mid(eq + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    p.value = v;
    return p;
}

[[noreturn]] void Refuse(const QString& fileName, const QString& what) {
    throw std::runtime_error("Cannot write " + fileName.toStdString() + ": " + what.toStdString());
}

// A line end splits a line, and the 8-bit file has no byte for a character
// beyond Latin-1.
bool FitsOneLine(const QString& text) {
    for (const QChar c : text)
        if (c == u'\n' || c.unicode() > 0xFF) return false;
    return true;
}

// The header line that the reader finds again as Section.
QString SectionLine(const QString& section, const QString& fileName) {
    const QString line = u'[' + section + u']';
    if (!FitsOneLine(section) || ParseLine(line).name != section)
        Refuse(fileName, QStringLiteral("no section can be named \"%1\"").arg(section));
    return line;
}

// The key's line that the reader finds again as Name and whose value it
// gives back as Value, whole: quoted when the reader would otherwise strip
// padding or quotes from it.
QString KeyLine(const QString& name, const QString& value, const QString& fileName) {
    if (!FitsOneLine(name) || !FitsOneLine(value))
        Refuse(fileName, QStringLiteral("the value of %1 does not fit in one line of an 8-bit file").arg(name));
    QString line = name + u'=' + value;
    if (ParseLine(line).value != value) line = name + QStringLiteral("=\"") + value + u'"';
    const ParsedLine back = ParseLine(line);
    if (back.kind != ParsedLine::Key || back.name.compare(name, Qt::CaseInsensitive) != 0)
        Refuse(fileName, QStringLiteral("no key can be named \"%1\"").arg(name));
    return line;
}

}  // namespace

bool ParseProfileInteger(const QString& text, int& value) {
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n) return false;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        int d = hex ? HexDigit(text[i]) : (text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : -1);
        if (d < 0) return false;
        acc = acc * (hex ? 16 : 10) + uint64_t(d);
        if (acc > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hexadecimal covers the full 32 bits: $FFFFFFFF reads as -1.
        uint32_t bits = uint32_t(acc);
        if (negative) bits = uint32_t(0) - bits;
        value = int32_t(bits);
        return true;
    }
    if (negative) {
        if (acc > 0x80000000ull) return false;
        value = int32_t(-int64_t(acc));
    } else {
        if (acc > 0x7FFFFFFFull) return false;
        value = int32_t(acc);
    }
    return true;
}

void SetProfileFolderOverride(const QString& folder) { FolderOverride() = folder; }

QString ProfileFilePath(const QString& bareName) {
    if (!FolderOverride().isEmpty()) return QDir(FolderOverride()).filePath(bareName);
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(bareName);
}

QString ProfileReadPath(const QString& bareName) {
    QString user = ProfileFilePath(bareName);
    if (!FolderOverride().isEmpty() || QFileInfo::exists(user)) return user;
    for (const QString& folder : MachineProfileFolders()) {
        const QString system = QDir(folder).filePath(bareName);
        if (QFileInfo::exists(system)) return system;
    }
    return user;
}

TProfileFile::TProfileFile(const QString& bareName)
    : FReadPath(ProfileReadPath(bareName)), FWritePath(ProfileFilePath(bareName)) {
    Load();
}

TProfileFile TProfileFile::AtPath(const QString& path) {
    TProfileFile f;
    f.FReadPath = f.FWritePath = path;
    f.Load();
    return f;
}

void TProfileFile::Load() {
    FLines.clear();
    FUnreadable = false;
    FUnreadableReason.clear();
    // Only a regular file is read: a pipe must not hold up the program, a
    // device must not fill its memory.
    files::TRegularFile file(QFile::encodeName(FReadPath).toStdString());
    std::string bytes;
    if (!file.IsOpen() || !file.ReadAll(bytes, INT64_MAX)) {
        // Missing is empty; present but closed to us (or no file of text at
        // all) is not: see WriteString.
        FUnreadable = !file.Missing();
        FUnreadableReason = QString::fromLocal8Bit(file.Reason());
        return;
    }
    // The file is 8-bit text; Latin-1 keeps every byte as one character.
    QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    FLineEnd = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FLines = text.split(u'\n');
    if (!FLines.isEmpty() && FLines.back().isEmpty()) FLines.removeLast();
}

int TProfileFile::FindSection(const QString& section) const {
    for (int i = 0; i < FLines.size(); ++i) {
        ParsedLine p = ParseLine(FLines[i]);
        if (p.kind == ParsedLine::Section && p.name.compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int TProfileFile::FindKey(int sectionLine, const QString& key) const {
    for (int i = sectionLine + 1; i < FLines.size(); ++i) {
        ParsedLine p = ParseLine(FLines[i]);
        if (p.kind == ParsedLine::Section) break;
        if (p.kind == ParsedLine::Key && p.name.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    int s = FindSection(section);
    if (s < 0) return defaultValue;
    int k = FindKey(s, key);
    if (k < 0) return defaultValue;
    return ParseLine(FLines[k]).value;
}

int TProfileFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int value = 0;
    return ParseProfileInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (FReadPath != FWritePath) {
        // A machine-wide file was standing in: the user's own file starts
        // as a copy of it, so that every setting read so far still reads
        // the same. One that could not be read gave nothing to copy.
        FReadPath = FWritePath;
        if (FUnreadable) FLines.clear();
        FUnreadable = false;
    }
    // Writing rewrites the whole file from the lines read: a file that could
    // not be read would lose every other section and key.
    if (FUnreadable)
        throw std::runtime_error("Cannot write " + FWritePath.toStdString() +
                                 ": the file is there but could not be read: " + FUnreadableReason.toStdString());
    int s = FindSection(section);
    if (s < 0) {
        const QString header = SectionLine(section, FWritePath);
        const QString line = KeyLine(key, value, FWritePath);
        if (!FLines.isEmpty() && !FLines.back().trimmed().isEmpty()) FLines.append(QString());
        FLines.append(header);
        FLines.append(line);
    } else if (int k = FindKey(s, key); k >= 0) {
        FLines[k] = KeyLine(ParseLine(FLines[k]).name, value, FWritePath);
    } else {
        const QString line = KeyLine(key, value, FWritePath);
        // After the section's last non-blank line, so blank separators stay
        // in front of the next section.
        int last = s;
        for (int i = s + 1; i < FLines.size(); ++i) {
            ParsedLine p = ParseLine(FLines[i]);
            if (p.kind == ParsedLine::Section) break;
            if (!FLines[i].trimmed().isEmpty()) last = i;
        }
        FLines.insert(last + 1, line);
    }

    QDir().mkpath(QFileInfo(FWritePath).absolutePath());
    QSaveFile file(FWritePath);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + FWritePath.toStdString());
    QString text;
    for (const QString& l : FLines) text += l + FLineEnd;
    file.write(text.toLatin1());
    if (!file.commit()) throw std::runtime_error("Cannot write " + FWritePath.toStdString());
}

void TProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
