// Large generated dictionaries for the benchmarks.
#pragma once

#include <string>

// An embedded database at Path with two accounts, A (password "a") and B
// (password "b"), of the same shape: Tables tables of 20 columns with a primary
// key, a foreign key to the table before, two check constraints and two
// indexes each; Tables stored units of 200 lines; Tables / 2 triggers. About
// one object in ten differs or exists on one side only.
void GenerateSchemas(const std::string& Path, int Tables);
