// How an embedded database file is opened so that nothing is ever written
// beside it: SQLite's immutable open takes no locks and makes no journal,
// write-ahead log or shared-memory file, whatever journal mode the file's
// header names and however the folder's permissions are set.
#pragma once

#include <string>

namespace ora {

// The file URI that opens Path immutable (Path absolute, as the driver
// resolves it). Every byte outside the unreserved characters is escaped, so
// that '?', '#' and '%' in a name stay part of it.
std::string ImmutableFileUri(const std::string& Path);

// An immutable open reads the file alone. When a non-empty write-ahead log
// or a hot rollback journal lies beside it (beside the file a symbolic link
// leads to, where SQLite keeps them), the file's content is not whole
// without it: the name of that journal, else an empty string.
std::string PendingJournalOf(const std::string& Path);

}  // namespace ora
