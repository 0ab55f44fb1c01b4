// Build step: turns the text description of a report form into the binary
// report definition file the program reads.
// Usage: make_report_file INPUT.txt OUTPUT.RPT
#include "streams/ComponentStream.h"
#include "streams/ComponentText.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Exit codes: 2 for a wrong argument count; 1 when the input cannot be read, cannot be converted
// or the output cannot be written; 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.txt OUTPUT.RPT\n", argv[0]);
        return 2;
    }
    try {
        // Binary mode passes the text's bytes, line ends included, to the converter unchanged.
        std::ifstream In(argv[1], std::ios::binary);
        if (!In) {
            std::fprintf(stderr, "make_report_file: cannot read %s\n", argv[1]);
            return 1;
        }
        // The extra parentheses around the first iterator make this a variable definition rather
        // than a function declaration.
        const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        const cstream::TComponentObject Root = cstream::TextToComponent(Text);
        const std::string Bytes = cstream::WriteComponentResource(Root, "DIFFRPT");
        std::ofstream Out(argv[2], std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        // The stream is checked only after the write, so a failure to open and a failed write both
        // end up here.
        if (!Out) {
            std::fprintf(stderr, "make_report_file: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& E) {
        // Any exception from reading, converting or writing is reported under the input file's
        // name.
        std::fprintf(stderr, "make_report_file: %s: %s\n", argv[1], E.what());
        return 1;
    }
    return 0;
}
