// The cases of the alignment benchmark: which two texts each compares,
// made afresh from fixed seeds on every call, and the goal it is held to.
#pragma once

#include <functional>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

struct TCase {
    std::string Name;
    double Goal;  // most the engine may take, in multiples of diff's time
    std::function<void(Lines&, Lines&)> Make;
    bool ReachesLimit = false;  // the run ends at the result limit
    std::string Rules = "";  // the engine's rules string; empty for the defaults
};

// Every case; an argument picks those whose name contains it.
std::vector<TCase> MakeCases(const std::string& Only);
