// The net service names of a tnsnames.ora file, read in chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace ora {

// A word longer than this is taken for damage, not a name: real names are
// far shorter, and a file of one endless word must not be held whole.
constexpr size_t MaxTnsNameLength = 1024;

// Takes a tnsnames.ora text in chunks of any size and gives the same names,
// in file order and each once, as the whole text at once would. Every byte is
// looked at once, so the time grows with the text alone, and only the names
// and the word being read are kept, never the text.
class TTnsNamesParser {
public:
    // Names past MaxNames: of the entry whose names do not all fit, the
    // names that fit are listed, and every name after them is left out.
    explicit TTnsNamesParser(size_t MaxNames = std::numeric_limits<size_t>::max());

    // Reads the next chunk of the text; nothing once Full().
    void Feed(const char* Data, size_t Size);
    // A name did not fit: the names stop before it.
    bool Full() const { return FFull; }
    // The bytes read so far; once Full(), the offset of the value whose
    // names did not all fit.
    uint64_t Consumed() const { return FConsumed; }
    const std::vector<std::string>& Names() const { return FNames; }
    std::vector<std::string> TakeNames() { return std::move(FNames); }

private:
    enum class TEntry { Start, AfterName, AfterComma, AfterEquals };
    enum class TMode { Between, Word, Comment, Value, ValueComment };
    void EndWord();
    void AddPending();
    void Commit();
    void Reset();

    size_t FMaxNames;
    bool FFull = false;
    uint64_t FConsumed = 0;
    TEntry FEntry = TEntry::Start;
    TMode FMode = TMode::Between;
    uint64_t FDepth = 0;  // parentheses open in a value
    std::string FWord;
    std::vector<std::string> FPending;       // the names of the entry being read, new ones only
    std::unordered_set<std::string> FPendingSet;
    bool FPendingOver = false;               // a new name of the entry did not fit
    std::vector<std::string> FNames;
    std::unordered_set<std::string> FSeen;  // a file may hold hundreds of thousands of names
};

// What was read of the tnsnames.ora that the Oracle client uses.
struct TTnsNamesFile {
    std::string Path;  // empty when there is none that can be read
    std::vector<std::string> Names;
    bool Whole = true;        // false: the names after Listed bytes are left out
    uint64_t Listed = 0;      // the bytes whose names are given
    uint64_t FileBytes = 0;   // the file's size as the system states it
};

// The bounds of a tnsnames.ora read for the alias list. Real files hold a few
// thousand entries in a few megabytes; these stay far above that while
// keeping a huge or hostile file from holding up the log-on dialog or taking
// the memory of a desktop.
constexpr uint64_t MaxTnsNamesBytes = 64ull * 1024 * 1024;
constexpr size_t MaxTnsNames = 100000;

// Reads Path (in the platform's file-name encoding) whole, up to the bounds
// above. False when it is missing, no regular file or cannot be read; a file
// past a bound gives the names before it with Whole false.
bool ReadTnsNamesFile(const std::string& Path, TTnsNamesFile& Result, uint64_t MaxBytes = MaxTnsNamesBytes,
                      size_t MaxNames = MaxTnsNames);

}  // namespace ora
