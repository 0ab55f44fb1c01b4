// Build step: makes an embedded dictionary file from SQL scripts.
// Usage: make_demo_db OUTPUT.db dictionary.sql script.sql...
#include "EmbeddedBuilder.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.db dictionary.sql [script.sql...]\n", argv[0]);
        return 2;
    }
    try {
        ora::TEmbeddedBuilder Builder(argv[1]);
        for (int I = 2; I < argc; ++I) Builder.ExecScript(ora::ReadTextFile(argv[I]), argv[I]);
        Builder.Finish();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "make_demo_db: %s\n", E.what());
        return 1;
    }
    return 0;
}
