// What every fuzz target shares: a headless application for the readers that
// build widgets or use Qt's file classes, and a private folder for inputs
// that only exist as files.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// The target's private folder, made at start and removed at exit.
const QString& FuzzFolder();

// Path of Name inside FuzzFolder(), written with the given bytes.
QString WriteFuzzFile(const QString& Name, const uint8_t* Data, size_t Size);

// Ends the run as a crash: a property that must hold for every input failed.
[[noreturn]] void FuzzFault(const std::string& What);

// FuzzFault unless Got equals Expected; both are shown, escaped, when not.
void FuzzExpectEqual(const std::string& What, const std::string& Expected, const std::string& Got);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
