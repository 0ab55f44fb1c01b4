// Text forms the comparers compare or show: normalised program text, and the
// details of a key as the viewer shows them.
#pragma once

#include <string>

// Upper-cases ASCII letters and drops blanks, tabs, carriage returns and line feeds.
std::string NormaliseSource(const std::string& Source);
// Whether two stored sources count as equal: their normalised texts have the
// same checksum. Texts that normalise alike need no checksum, and none is
// built: the common case of a run costs one pass over both.
bool SameNormalisedSource(const std::string& A, const std::string& B);
// Drops blanks, then CR LF pairs (one pass), then upper-cases ASCII letters.
std::string NormaliseTriggerBody(const std::string& Body);

struct TKeyDetails {
    std::string Name, TableName, Columns, RefConstraint, DeleteRule, Status;
};
// Fixed-width lines: table, an empty line, columns, status and, for a foreign
// key, the referenced constraint and the delete rule; each ends with a line feed.
std::string KeyDetailsText(const TKeyDetails& Key, bool Foreign);
