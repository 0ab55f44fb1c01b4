// Timing helpers the benchmarks share.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

inline double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

// Processor time that F takes on Clock: CLOCK_THREAD_CPUTIME_ID for the
// thread that runs it, CLOCK_PROCESS_CPUTIME_ID for the whole process.
inline double CpuSeconds(clockid_t Clock, const std::function<void()>& F) {
    auto Now = [Clock] {
        timespec T;
        clock_gettime(Clock, &T);
        return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
    };
    const double T0 = Now();
    F();
    return Now() - T0;
}
