#include "OciClientLibrary.h"

#include "OracleAccess.h"
#include "files/RegularFile.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ora {

namespace {

const char* const ClientLibraryName = "libclntsh.so";

// Instant Client folders and some packaged clients hold the library under
// its release's versioned name only.
const char* const ClientLibraryNames[] = {"libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1",
                                          "libclntsh.so.19.1", "libclntsh.so.18.1", "libclntsh.so.12.1",
                                          "libclntsh.so.11.1"};

std::string JoinPath(const std::string& Dir, const std::string& Name) {
    if (Dir.empty() || Dir.back() == '/') return Dir + Name;
    return Dir + "/" + Name;
}

std::string FolderOf(const std::string& Path) {
    size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

bool Exists(const std::string& Path) { return access(Path.c_str(), F_OK) == 0; }

// ---- the libraries an ELF object needs ------------------------------------------

// A library file, read only when it is a regular file: a pipe in a client
// folder must not hold up the log-on.
class TFile {
public:
    explicit TFile(const std::string& Path) : FFile(Path) {}
    bool IsOpen() const { return FFile.IsOpen(); }
    bool ReadAt(void* Buf, size_t Size, uint64_t Offset) const {
        if (Offset > uint64_t(LLONG_MAX)) return false;
        return pread(FFile.Handle(), Buf, Size, off_t(Offset)) == ssize_t(Size);
    }

private:
    files::TRegularFile FFile;
};

// The DT_NEEDED names of an ELF shared object of this process's own class,
// in its own order; empty when the file is anything else. Every offset and
// size read from the file is checked before use.
std::vector<std::string> NeededLibraries(const std::string& Path) {
    constexpr size_t MaxTableBytes = 4 * 1024 * 1024;
#if __SIZEOF_POINTER__ == 8
    constexpr unsigned char OwnClass = ELFCLASS64;
#else
    constexpr unsigned char OwnClass = ELFCLASS32;
#endif
    TFile F(Path);
    ElfW(Ehdr) Header;
    if (!F.IsOpen() || !F.ReadAt(&Header, sizeof Header, 0)) return {};
    if (std::memcmp(Header.e_ident, ELFMAG, SELFMAG) != 0 || Header.e_ident[EI_CLASS] != OwnClass ||
        Header.e_phentsize != sizeof(ElfW(Phdr)) || Header.e_phnum == 0 || Header.e_phnum > 4096)
        return {};
    std::vector<ElfW(Phdr)> Segments(Header.e_phnum);
    if (!F.ReadAt(Segments.data(), Segments.size() * sizeof(ElfW(Phdr)), Header.e_phoff)) return {};

    const ElfW(Phdr)* Dynamic = nullptr;
    for (const auto& S : Segments)
        if (S.p_type == PT_DYNAMIC) Dynamic = &S;
    if (!Dynamic || Dynamic->p_filesz == 0 || Dynamic->p_filesz > MaxTableBytes) return {};
    std::vector<ElfW(Dyn)> Entries(Dynamic->p_filesz / sizeof(ElfW(Dyn)));
    if (!F.ReadAt(Entries.data(), Entries.size() * sizeof(ElfW(Dyn)), Dynamic->p_offset)) return {};

    std::vector<uint64_t> Needed;
    uint64_t StringsAddress = 0, StringsSize = 0;
    for (const auto& E : Entries) {
        if (E.d_tag == DT_NULL) break;
        if (E.d_tag == DT_NEEDED) Needed.push_back(E.d_un.d_val);
        if (E.d_tag == DT_STRTAB) StringsAddress = E.d_un.d_ptr;
        if (E.d_tag == DT_STRSZ) StringsSize = E.d_un.d_val;
    }
    if (Needed.empty() || StringsSize == 0 || StringsSize > MaxTableBytes) return {};

    // The string table is named by its address once loaded: find the
    // loadable segment holding it to know where it lies in the file.
    uint64_t StringsOffset = 0;
    bool Found = false;
    for (const auto& S : Segments)
        if (S.p_type == PT_LOAD && StringsAddress >= S.p_vaddr && StringsAddress - S.p_vaddr < S.p_filesz &&
            StringsSize <= S.p_filesz - (StringsAddress - S.p_vaddr)) {
            StringsOffset = S.p_offset + (StringsAddress - S.p_vaddr);
            Found = true;
            break;
        }
    if (!Found) return {};
    std::string Strings(StringsSize, '\0');
    if (!F.ReadAt(Strings.data(), Strings.size(), StringsOffset)) return {};

    std::vector<std::string> Names;
    for (uint64_t Offset : Needed)
        if (Offset < Strings.size()) Names.emplace_back(Strings.c_str() + Offset);
    return Names;
}

// ---- sibling libraries ------------------------------------------------------------

// A client library named by its full path finds the libraries it needs only
// on the loader's search path, which an Instant Client folder is usually not
// on. Loading those that lie in the client's own folders first, each after
// its own such needs, lets the loader meet the client's needs with libraries
// already loaded.
void LoadSiblings(const std::string& Path, const std::vector<std::string>& Folders, std::set<std::string>& Seen,
                  std::vector<void*>& Handles, int Depth) {
    if (Depth > 16) return;
    for (const std::string& Name : NeededLibraries(Path)) {
        if (Name.empty() || Name.find('/') != std::string::npos || !Seen.insert(Name).second) continue;
        if (void* Loaded = dlopen(Name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(Loaded);  // already there: its copy is the one the client gets
            continue;
        }
        for (const std::string& Folder : Folders) {
            std::string Sibling = JoinPath(Folder, Name);
            // The loader would wait on a pipe: only a regular file is taken.
            if (!files::TRegularFile(Sibling).IsOpen()) continue;
            LoadSiblings(Sibling, Folders, Seen, Handles, Depth + 1);
            // A sibling that cannot be loaded is left to the client's own
            // loading, whose error then names it.
            if (void* Handle = dlopen(Sibling.c_str(), RTLD_NOW | RTLD_LOCAL)) Handles.push_back(Handle);
            break;
        }
    }
    dlerror();
}

// Opens the client at a full path, its siblings first. Null, with the
// loader's reason in Why, when it cannot be loaded.
void* OpenWithSiblings(const std::string& Path, std::string& Why) {
    // The loader would wait in its open of a pipe and read a device: only a
    // regular file goes to it. A missing one is left to the loader, whose
    // words for it users know.
    if (const files::TRegularFile File(Path); !File.IsOpen() && !File.Missing()) {
        Why = Path + ": " + File.Reason();
        return nullptr;
    }
    std::vector<std::string> Folders{FolderOf(Path)};
    if (char* Real = realpath(Path.c_str(), nullptr)) {
        std::string RealFolder = FolderOf(Real);
        std::free(Real);
        if (RealFolder != Folders.front()) Folders.push_back(RealFolder);
    }
    std::set<std::string> Seen;
    std::vector<void*> Siblings;
    LoadSiblings(Path, Folders, Seen, Siblings, 0);
    void* Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* Error = dlerror();
        Why = Error ? Error : Path;
    }
    // Once loaded, the client holds its siblings itself; without it they
    // serve nothing.
    for (auto It = Siblings.rbegin(); It != Siblings.rend(); ++It) dlclose(*It);
    return Handle;
}

// ---- candidates --------------------------------------------------------------------

struct TCandidate {
    std::string Path;
    std::string Home;    // the ORACLEHOME= folder that is the client's home, if any
    bool Named = false;  // named on the command line: tried even when absent
};

// Where the client library is looked for, best first. A library named on the
// command line is the only one tried: silently using another client would hide
// a mistyped path behind a different client's behaviour.
std::vector<TCandidate> ClientCandidates() {
    const TClientParameters& P = ClientParameters();
    if (!P.OciDll.empty()) return {{P.OciDll, "", true}};
    std::vector<TCandidate> Result;
    if (!P.OracleHome.empty()) {
        for (const char* Name : ClientLibraryNames)
            Result.push_back({JoinPath(JoinPath(P.OracleHome, "lib"), Name), P.OracleHome});
        // An Instant Client folder holds the library itself. It is no Oracle
        // home: a client that took it for one would look there for message
        // and language files that an Instant Client keeps inside itself.
        for (const char* Name : ClientLibraryNames) Result.push_back({JoinPath(P.OracleHome, Name), ""});
    }
    if (const char* Home = std::getenv("ORACLE_HOME"); Home && *Home)
        for (const char* Name : ClientLibraryNames) Result.push_back({JoinPath(JoinPath(Home, "lib"), Name), ""});
    for (const char* Name : ClientLibraryNames) Result.push_back({Name, ""});  // the loader's own search path
    return Result;
}

// A client taken from an ORACLEHOME= folder reads its messages and its net
// configuration from that home, which it learns from the environment.
void UseHome(const TCandidate& C) {
    if (!C.Home.empty()) setenv("ORACLE_HOME", C.Home.c_str(), 1);
}

}  // namespace

// Client libraries are loaded once and never unloaded: an Oracle client keeps
// threads and exit handlers of its own that do not survive being unmapped.
const TOciLibrary& LoadClient() {
    static std::mutex Lock;
    static std::map<std::string, TOciLibrary> Loaded;
    std::lock_guard<std::mutex> Guard(Lock);

    std::string Tried;
    std::vector<std::string> Folders;
    bool TriedSearchPath = false;
    for (const TCandidate& C : ClientCandidates()) {
        const std::string& Path = C.Path;
        if (auto It = Loaded.find(Path); It != Loaded.end()) {
            UseHome(C);
            return It->second;
        }
        bool FullPath = Path.find('/') != std::string::npos;
        if (FullPath && !C.Named && !Exists(Path)) {
            std::string Folder = FolderOf(Path);
            if (Folders.empty() || Folders.back() != Folder) Folders.push_back(Folder);
            continue;
        }
        void* Handle = nullptr;
        if (FullPath) {
            std::string Why;
            Handle = OpenWithSiblings(Path, Why);
            if (!Handle) {
                Tried += "\n" + Why;
                continue;
            }
        } else {
            Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!Handle) {
                const char* Why = dlerror();
                // Every name fails alike there: the first one says it.
                if (!TriedSearchPath) Tried += "\n" + (Why ? std::string(Why) : Path);
                TriedSearchPath = true;
                continue;
            }
        }
        TOciLibrary Lib;
        std::string Missing;
#define TAVREL_OCI_RESOLVE(Name, Ret, Args)                          \
    Lib.Name = reinterpret_cast<oci::P##Name>(dlsym(Handle, #Name)); \
    if (!Lib.Name) Missing += (Missing.empty() ? "" : ", ") + std::string(#Name);
        TAVREL_OCI_ENTRY_POINTS(TAVREL_OCI_RESOLVE)
#undef TAVREL_OCI_RESOLVE
        if (!Missing.empty()) {
            dlclose(Handle);
            throw EOracleError("The Oracle client library " + Path + " cannot be used: it lacks the entry points " +
                                   Missing + ".",
                               ClientLibraryError);
        }
        UseHome(C);
        return Loaded.emplace(Path, Lib).first->second;
    }
    std::string Where;
    for (const std::string& F : Folders) Where += (Where.empty() ? "" : ", ") + F;
    if (!Where.empty()) Tried += "\nNo " + std::string(ClientLibraryName) + " in " + Where + ".";
    throw EOracleError("The Oracle client library could not be loaded:" + Tried +
                           "\nInstall the Oracle client, or name it with OCIDLL=path or ORACLEHOME=dir.",
                       ClientLibraryError);
}

}  // namespace ora
