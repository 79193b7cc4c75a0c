/*
 * Out-of-line parts of the rate context and its one-pole filter: storing a new rate and telling
 * the clients, turning a cutoff into a coefficient, and nudging a stalled state one step towards a
 * steady input.
 */
#include "dsp/DspContext.h"

#include <cmath>

stk::DSPClient::~DSPClient() = default;
void stk::DSPClient::sampleRateChanged (double, double) {}

void DspContext::setSampleRate (double newRate)
{
    if (! (newRate > 0.0) || newRate == sampleRate)
        return;

    const auto oldRate = sampleRate;
    sampleRate = newRate;

    for (size_t i = 0; i < clients.size(); ++i)
        clients[i]->sampleRateChanged (sampleRate, oldRate);
}

void OnePoleLP::setCutoff (double cutoffHz) noexcept
{
    const auto workingRate = context != nullptr ? context->getWorkingRate() : 44100.0;
    // For example, 5 Hz at 44.1 kHz gives exp(-0.000712), about 0.99929.
    coefficient = (float) std::exp (-6.283185307179586 * cutoffHz / workingRate);
}

float stepThroughStall (float state, const SteadyInput& before, const float* x, int i) noexcept
{
    if (before.stepsAfter (x, i) < SteadyInput::steadySteps)
        return state;

    return std::nextafter (state, x[i]);
}
