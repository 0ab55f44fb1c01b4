// The order of the match search's tries from (C1, C2): front after front,
// front F standing at side-1 line A(F) and side-2 line B(F), one line
// further on each side than the front before (or at one past a side's
// range once it reaches its end); within a front the tries pair A(F) with
// side-2 lines X distances behind B(F) (0 up to PX) and B(F) with side-1
// lines Y distances behind A(F) (1 up to QY), by distance, X before Y. A try
// is told by its front and ordinal.
#pragma once

#include <algorithm>
#include <cstdint>

struct TSearchFronts {
    int64_t C1, C2, End1, End2, Tolerance;
    int64_t Fronts;  // 0 .. Fronts - 1

    struct TFront {
        int64_t PX, QY, R;
        int64_t Total() const { return PX + 1 + QY; }
    };

    int64_t A(int64_t F) const { return std::min(C1 + F, End1 + 1); }
    int64_t B(int64_t F) const { return std::min(C2 + F, End2 + 1); }
    TFront FrontOf(int64_t F) const {
        TFront Fr;
        Fr.PX = std::min(B(F) - C2, Tolerance);
        Fr.QY = std::min(A(F) - C1, Tolerance);
        Fr.R = std::min(Fr.PX, Fr.QY);
        return Fr;
    }
    static int64_t OrdinalOf(const TFront& Fr, int64_t D, bool Y) {
        if (D <= Fr.R)
            return Y ? 2 * D : (D == 0 ? 0 : 2 * D - 1);
        return 2 * Fr.R + (D - Fr.R);
    }
    // The pair of try O of front F, whose tries are Fr.
    void PairOf(int64_t F, const TFront& Fr, int64_t O, int64_t& L1, int64_t& L2, bool& IsX, int64_t& D) const {
        if (O <= 2 * Fr.R) {
            D = (O + 1) / 2;
            IsX = O == 0 || (O & 1);
        } else {
            D = Fr.R + (O - 2 * Fr.R);
            IsX = Fr.PX > Fr.R;
        }
        L1 = IsX ? A(F) : A(F) - D;
        L2 = IsX ? B(F) - D : B(F);
    }
    void PairAt(int64_t F, int64_t O, int64_t& L1, int64_t& L2, bool& IsX, int64_t& D) const {
        PairOf(F, FrontOf(F), O, L1, L2, IsX, D);
    }
    // Moves (F, O) on by N tries.
    void Advance(int64_t& F, int64_t& O, int64_t N) const {
        for (;;) {
            const int64_t Left = FrontOf(F).Total() - O;
            if (N < Left) {
                O += N;
                return;
            }
            N -= Left;
            ++F;
            O = 0;
            if (F >= Fronts) {
                O = N;
                return;
            }
        }
    }
    // Tries between (F, O) and (ToF, ToO).
    int64_t Between(int64_t F, int64_t O, int64_t ToF, int64_t ToO) const {
        int64_t N = -O;
        for (; F < ToF; ++F)
            N += FrontOf(F).Total();
        return N + ToO;
    }
};
