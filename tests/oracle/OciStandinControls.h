// The test controls of the stand-in Oracle client of tests/oci_standin,
// reached through the copy of the library the driver loads, and the small
// helpers the driver's tests share.
#pragma once

#include "OracleAccess.h"

#include <dlfcn.h>

#include <string>

struct TStandin {
    // The controls of the library at Path: the same copy as the driver's
    // when the driver has loaded that file (under any name).
    explicit TStandin(const std::string& Path = TAVREL_OCI_STANDIN) {
        Lib = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Lib) return;
        Get(Reset, "StandinReset");
        Get(Serve, "StandinServe");
        Get(AddLogin, "StandinAddLogin");
        Get(FailAt, "StandinFailAt");
        Get(WarnAt, "StandinWarnAt");
        Get(LiveHandles, "StandinLiveHandles");
        Get(Calls, "StandinCalls");
        Get(SessionSetting, "StandinSessionSetting");
        Get(KillSessions, "StandinKillSessions");
        Get(LastCharset, "StandinLastCharset");
        Get(ForceCharset, "StandinForceCharset");
        Get(PieceReports, "StandinPieceReports");
        Get(DefineSize, "StandinDefineSize");
        Get(Misuse, "StandinMisuse");
    }
    ~TStandin() {
        if (Lib) dlclose(Lib);
    }
    TStandin(const TStandin&) = delete;
    TStandin& operator=(const TStandin&) = delete;

    void* Lib = nullptr;
    void (*Reset)() = nullptr;
    void (*Serve)(const char*, const char*) = nullptr;
    void (*AddLogin)(const char*, const char*) = nullptr;
    void (*FailAt)(const char*, int, int, const char*) = nullptr;
    void (*WarnAt)(const char*, int, int, const char*) = nullptr;
    int (*LiveHandles)() = nullptr;
    int (*Calls)(const char*) = nullptr;
    const char* (*SessionSetting)(const char*) = nullptr;
    void (*KillSessions)() = nullptr;
    int (*LastCharset)() = nullptr;
    void (*ForceCharset)(int) = nullptr;
    void (*PieceReports)(int) = nullptr;
    int (*DefineSize)(int) = nullptr;
    const char* (*Misuse)() = nullptr;

private:
    template <class F>
    void Get(F& Field, const char* Name) {
        Field = reinterpret_cast<F>(dlsym(Lib, Name));
    }
};

inline void LogOn(ora::TOracleSession& S, const std::string& User, const std::string& Password,
                  const std::string& Db) {
    S.LogonUsername = User;
    S.LogonPassword = Password;
    S.LogonDatabase = Db;
    S.LogOn();
}
