#include "framerate.h"

namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;

// a / b rounded to the nearest, b > 0.
uint64_t RoundedQuotient(uint64_t a, uint64_t b) { return (2 * a + b) / (2 * b); }

uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b) {
    while (b != 0) {
        const uint64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

CFrameRate Reduced(uint64_t numerator, uint64_t denominator) {
    const uint64_t divisor = GreatestCommonDivisor(numerator, denominator);
    return {numerator / divisor, denominator / divisor};
}

}  // namespace

CFrameRate FrameRateOf(LONGLONG frameTime) {
    if (frameTime <= 0) return kDefaultFrameRate;
    const uint64_t time = static_cast<uint64_t>(frameTime);
    // Slower than a frame an hour is no rate anyone names; and the sums
    // below stay far inside 64 bits.
    if (time > kUnitsPerSecond * 3600) return Reduced(kUnitsPerSecond, time);
    // The rate the source most likely meant: its frame time is that rate's
    // to the 100 ns it is given in, rounded either way.
    const struct {
        uint64_t denominator, numeratorStep;
    } kCandidates[] = {{1, 1}, {1001, 1000}};
    for (const auto& candidate : kCandidates) {
        const uint64_t numerator =
            RoundedQuotient(kUnitsPerSecond * candidate.denominator, time * candidate.numeratorStep) *
            candidate.numeratorStep;
        if (numerator == 0) continue;
        const uint64_t exact = RoundedQuotient(kUnitsPerSecond * candidate.denominator, numerator);
        if (exact + 1 >= time && exact <= time + 1) {
            return Reduced(numerator, candidate.denominator);
        }
    }
    return Reduced(kUnitsPerSecond, time);
}
