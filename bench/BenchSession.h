// What every benchmark on a generated schema does before it measures: the
// dictionary made, the main window's two sessions logged on to it, the root
// nodes in place and every box ticked, as a user has it before Compare.
#pragma once

#include <QString>

#include <string>
#include <vector>

class TfmMain;

// Generates Tables tables (see GenerateSchemas) into a database file in
// Folder named Prefix and the size, telling the size and the time taken.
std::string MakeSchemas(const QString& Folder, const char* Prefix, int Tables);

// Logs Main's sessions on to accounts A and B of Db, adds the two schema
// root nodes and ticks every box.
void LogOnBoth(TfmMain& Main, const std::string& Db);

// The table counts named on the command line (each at least 10), else 2,000
// and 8,000; smallest first.
std::vector<int> TableSizes(int argc, char** argv);
