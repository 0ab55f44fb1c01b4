// Profile ("INI") files with the semantics the program's settings file was
// written for: sections and keys match without regard to letter case, values
// are taken raw (a ";" inside a value is part of it), lines the program does
// not touch survive a write unchanged.
#pragma once

#include <QString>
#include <QStringList>

// Decimal, "$hex" or "0xhex" (either case of x), optional sign and leading
// blanks; false for anything else or for a value outside 32 bits.
bool ParseProfileInteger(const QString& text, int& value);

class TProfileFile {
public:
    // Opens the named file of the program's settings folder (see
    // ProfileFilePath). Reading a missing file gives every default.
    explicit TProfileFile(const QString& bareName);

    // A file at an explicit path, read and written there.
    static TProfileFile AtPath(const QString& path);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Writes through to the file at once, so that ReadString gives back
    // exactly Value (quoted in the file when padding or quotes would
    // otherwise be stripped). Throws std::runtime_error when the file cannot
    // be written; when it is there but could not be read (its other lines
    // would be lost): reading then gave every default; and when no line can
    // hold the value (a line feed, a character beyond Latin-1) or the names.
    // The first write of a bare-named file whose machine-wide file stood in
    // starts the user's file from that file's lines.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    const QString& ReadPath() const { return FReadPath; }
    const QString& WritePath() const { return FWritePath; }

private:
    TProfileFile() = default;
    void Load();
    // Index of the section's header line, -1 when absent.
    int FindSection(const QString& section) const;
    // Index of the key's line inside the section starting at header line
    // sectionLine, -1 when absent.
    int FindKey(int sectionLine, const QString& key) const;

    QString FReadPath;
    QString FWritePath;
    QStringList FLines;
    QString FLineEnd = QStringLiteral("\n");
    bool FUnreadable = false;  // the file to be rewritten is there but was not read
    QString FUnreadableReason;  // why, as the system says it
};

// Where a bare-named settings file lives: $XDG_CONFIG_HOME/<name>, by default
// ~/.config/<name>. For reading, the machine-wide file of that name stands in
// while the user has none: the first found in the folders of
// $XDG_CONFIG_DIRS (by default /etc/xdg). With a folder override set, only
// that folder is used.
QString ProfileFilePath(const QString& bareName);
QString ProfileReadPath(const QString& bareName);

// Points every bare-named profile file at one folder (tests); an empty text
// returns to the normal locations.
void SetProfileFolderOverride(const QString& folder);
