#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stk
{
// An object that wants to hear about sample-rate changes of its context.
class DSPClient
{
public:
    DSPClient() = default;
    DSPClient (const DSPClient&) = default;
    DSPClient& operator= (const DSPClient&) = default;
    virtual ~DSPClient() = 0;
    virtual void sampleRateChanged (double newRate, double oldRate);
};
} // namespace stk

// Holder of the sample rate that processing objects run at.
class DspContext
{
public:
    DspContext() = default;
    ~DspContext() = default;

    // Ignores rates that are not positive (NaN included) and unchanged rates;
    // otherwise stores the rate and tells every client in registration order.
    void setSampleRate (double newRate);

    // Working rate of clients: the sample rate divided by the divisor, taken
    // in single precision first.
    double getWorkingRate() const noexcept { return sampleRate / (double) (float) rateDivisor; }

    double sampleRate = 44100.0;
    std::uint32_t rateDivisor = 1;
    std::vector<stk::DSPClient*> clients;

    // DC-tracker cutoff in Hz that the drive stages bound to this context
    // take when they are prepared, and that their setCutoff writes. The
    // processor and each emulation module own a context, so what one plug-in
    // instance (or a module's crossfade copy) sets never reaches another.
    // Written by whichever thread configures a stage, read by prepare.
    std::atomic<float> driveTrackerCutoff { 3.0f };
};

// How long a one-pole's input has stayed exactly the same: the steps since it
// last changed, counted up to `steadySteps`.
struct SteadyInput
{
    static constexpr int steadySteps = 4096;

    // One more input.
    void next (float x) noexcept
    {
        steps = x == last ? std::min (steps + 1, steadySteps) : 0;
        last = x;
    }

    // The count after inputs x[0..i] followed the ones counted here; it looks
    // back from x[i] only as far as the value holds.
    int stepsAfter (const float* x, int i) const noexcept
    {
        int run = 1;
        while (run <= i && run <= steadySteps && x[i - run] == x[i])
            ++run;

        if (run == i + 1 && x[i] == last)
            return std::min (steps + i + 1, steadySteps);

        return std::min (run - 1, steadySteps);
    }

    // Inputs x[0..n) at once. A run that holds one value throughout (digital
    // silence) is checked in one pass without an early exit.
    void advance (const float* x, int n) noexcept
    {
        if (n <= 0)
            return;

        const auto value = x[n - 1];

        if (bitsOf (x[0]) == bitsOf (value) && holdsThroughout (x, n, value))
            steps = std::min (value == last ? steps + n : n - 1, steadySteps);
        else
            steps = stepsAfter (x, n - 1);

        last = value;
    }

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    static bool holdsThroughout (const float* x, int n, float value) noexcept
    {
        const auto expected = bitsOf (value);
        std::uint32_t differ = 0;

        for (int k = 0; k < n; ++k)
            differ |= bitsOf (x[k]) ^ expected;

        return differ == 0;
    }

    float last;
    int steps = 0;
};

// Where a one-pole's step at x[i] left the state where it was: the state one
// unit in the last place towards x[i] if the input has been steady for
// steadySteps steps and differs from it, else the state as it is. `before`
// counts the inputs before x[0]. Out of line and cold: the recursion only
// branches to it on a stall, off its critical path.
[[gnu::noinline, gnu::cold]] float stepThroughStall (float state, const SteadyInput& before, const float* x, int i) noexcept;

// One step of a single-precision one-pole low-pass, state := (1 - c) x +
// c state, for the input x[i]: inputShare is (1 - c) x[i] in double
// precision, the product c * state is rounded to single precision and the
// sum to the new state.
//
// With c close to 1 (a low cutoff at a high rate) the rounded step stalls
// once (1 - c)(x - state) falls below half a unit in the last place of the
// state, so on a constant input (digital silence through a shaper) the state
// would stop short of it for good: a lasting offset of up to a few 1e-4.
// Where a step leaves the state exactly where it was while the input is
// steady and differs from the state, the state moves one unit towards it
// instead, so a constant input is reached exactly. Every other step rounds
// as it always has: on a moving input the recursion's rounding is part of
// the sound. A quiet signal at a shaper stalls the step too and can hold
// its value for hundreds of samples, hence the long steady run (about 10 ms
// at 384 kHz, 93 ms at 44.1 kHz). The scalar step and the vector kernels all
// step through here.
inline float onePoleStep (float state, float coefficient, double inputShare, const SteadyInput& before,
                          const float* x, int i) noexcept
{
    const float decayed = coefficient * state;
    const auto next = (float) (inputShare + (double) decayed);

    // Compared as bit patterns: integer compares, and no unordered case to
    // branch on, which keeps the check off the cost of a settled silence.
    const auto stateBits = SteadyInput::bitsOf (state);

    if (__builtin_expect (SteadyInput::bitsOf (next) == stateBits && SteadyInput::bitsOf (x[i]) != stateBits, 0))
        return stepThroughStall (state, before, x, i);

    return next;
}

// One-pole low-pass whose owner computes the coefficient and runs the step.
class OnePoleLP : public stk::DSPClient
{
public:
    OnePoleLP (DspContext* ctx, float initialState) : context (ctx), state (initialState), input { initialState } {}

    // c = exp(-2 pi fc / working rate), in double precision, stored as float.
    void setCutoff (double cutoffHz) noexcept;

    // state := (1 - c) x + c state, as onePoleStep rounds it.
    float step (float x) noexcept
    {
        state = onePoleStep (state, coefficient, (1.0 - (double) coefficient) * (double) x, input, &x, 0);
        input.next (x);
        return state;
    }

    DspContext* context;
    float coefficient = 1.0f;
    float state;
    SteadyInput input;
};
