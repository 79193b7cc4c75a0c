#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <vector>

namespace stk
{
// An object that wants to hear about sample-rate changes of its context.
class DSPClient
{
public:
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
};

// One-pole low-pass whose owner computes the coefficient and runs the step.
class OnePoleLP : public stk::DSPClient
{
public:
    OnePoleLP (DspContext* ctx, float initialState) : context (ctx), state (initialState) {}

    // c = exp(-2 pi fc / working rate), in double precision, stored as float.
    void setCutoff (double cutoffHz) noexcept;

    // state := (1 - c) x + c state, the product c * state in single precision.
    float step (float x) noexcept
    {
        const float decayed = coefficient * state;
        state = (float) ((1.0 - (double) coefficient) * (double) x + (double) decayed);
        return state;
    }

    DspContext* context;
    float coefficient = 1.0f;
    float state;
};
