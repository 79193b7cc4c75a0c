#include "dsp/HalfBandOversampler.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cstring>

// The kernels' four-double vectors never cross a call between the baseline
// and the AVX2 copies (their bodies are inlined into each copy).
#if defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{
// The framework's maximum-quality settings for its first (and here only)
// two-times stage, worked out in single precision as the framework does.
constexpr double upTransitionWidth = (double) (0.10f * 0.5f), upStopbandDb = -90.0;
constexpr double downTransitionWidth = (double) (0.12f * 0.5f), downStopbandDb = -75.0;

// out[i] = sum over j of (x[i + j] + x[i + span - 1 - j]) * taps[j], each sum
// started at 0 and taken in ascending j, exactly like a single serial
// accumulator. Sixteen outputs share a loop step, so their sums overlap.
Q718_KERNEL_BODY void foldedSumsBody (const double* x, int span, const double* taps, int numTaps, double* out, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;

    for (; i + 16 <= n; i += 16)
    {
        Double4 a0 {}, a1 {}, a2 {}, a3 {};

        for (int j = 0; j < numTaps; ++j)
        {
            const auto c = broadcast4 (taps[j]);
            const auto* lo = x + i + j;
            const auto* hi = x + i + span - 1 - j;
            a0 += (load4 (lo) + load4 (hi)) * c;
            a1 += (load4 (lo + 4) + load4 (hi + 4)) * c;
            a2 += (load4 (lo + 8) + load4 (hi + 8)) * c;
            a3 += (load4 (lo + 12) + load4 (hi + 12)) * c;
        }

        store4 (out + i, a0);
        store4 (out + i + 4, a1);
        store4 (out + i + 8, a2);
        store4 (out + i + 12, a3);
    }
#endif

    for (; i < n; ++i)
    {
        auto sum = 0.0;

        for (int j = 0; j < numTaps; ++j)
            sum += (x[i + j] + x[i + span - 1 - j]) * taps[j];

        out[i] = sum;
    }
}

Q718_VECTOR_KERNEL (foldedSums,
                    (const double* x, int span, const double* taps, int numTaps, double* out, int n) noexcept,
                    (x, span, taps, numTaps, out, n))

// Keeps the last `keep` values of a history of keep + used values at its front.
void keepTail (std::vector<double>& history, int keep, int used) noexcept
{
    if (keep > 0 && used > 0)
        std::memmove (history.data(), history.data() + used, sizeof (double) * (size_t) keep);
}
} // namespace

void HalfBandOversampler::Filter::design (double transitionWidth, double stopbandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (
        transitionWidth, stopbandDb);
    const auto* fir = coefficients->getRawCoefficients();
    const auto length = (int) coefficients->getFilterOrder() + 1;
    const auto half = length / 2;

    // The framework's delay line only moves its even positions: with an odd
    // length, position 2m holds the sample m steps after the oldest one.
    jassert (length % 2 == 1);

    order = (int) coefficients->getFilterOrder();
    span = (length + 1) / 2;
    pairTaps.clear();

    for (int k = 0; k < half; k += 2)
        pairTaps.push_back (fir[k]);

    centreTap = fir[half];
    centreOnGrid = (half + 1) % 2 == 0;
    centreOffset = (half + 1) / 2;
}

HalfBandOversampler::HalfBandOversampler (size_t channels) : numChannels (channels)
{
    up.design (upTransitionWidth, upStopbandDb);
    down.design (downTransitionWidth, downStopbandDb);

    // The odd samples reach the down-sampler's centre tap through a ring of
    // (length / 4 + 1) entries, i.e. that many base-rate samples late.
    downOddDelay = (down.order + 1) / 4 + 1;
}

void HalfBandOversampler::initProcessing (size_t maximumSamplesBeforeOversampling)
{
    maximumSamples = maximumSamplesBeforeOversampling;
    const auto n = maximumSamples;

    upHistory.assign (numChannels, std::vector<double> ((size_t) up.span - 1 + n, 0.0));
    downEvenHistory.assign (numChannels, std::vector<double> ((size_t) down.span - 1 + n, 0.0));
    downOddHistory.assign (numChannels, std::vector<double> ((size_t) downOddDelay + n, 0.0));
    sums.assign (n, 0.0);
    oversampled.setSize ((int) numChannels, (int) (2 * n), false, false, true);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* histories : { &upHistory, &downEvenHistory, &downOddHistory })
        for (auto& h : *histories)
            std::fill (h.begin(), h.end(), 0.0);

    oversampled.clear();
}

double HalfBandOversampler::getLatencyInSamples() const noexcept
{
    return (double) (up.order + down.order) * 0.5 / 2.0;
}

juce::dsp::AudioBlock<double> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    const auto channels = std::min ({ input.getNumChannels(), numChannels, upHistory.size() });
    const auto n = (int) std::min (input.getNumSamples(), maximumSamples);
    const auto keep = up.span - 1;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto& history = upHistory[ch];
        auto* h = history.data();
        const auto* x = input.getChannelPointer (ch);
        auto* y = oversampled.getWritePointer ((int) ch);

        for (int i = 0; i < n; ++i)
            h[keep + i] = 2.0 * x[i];

        foldedSums (h, up.span, up.pairTaps.data(), (int) up.pairTaps.size(), sums.data(), n);

        for (int i = 0; i < n; ++i)
        {
            y[2 * i] = sums[(size_t) i];
            y[2 * i + 1] = (up.centreOnGrid ? h[i + up.centreOffset] : 0.0) * up.centreTap;
        }

        keepTail (history, keep, n);
    }

    return juce::dsp::AudioBlock<double> (oversampled).getSubBlock (0, (size_t) (2 * n)).getSubsetChannelBlock (0, channels);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<double>& output) noexcept
{
    const auto channels = std::min ({ output.getNumChannels(), numChannels, downEvenHistory.size() });
    const auto n = (int) std::min (output.getNumSamples(), maximumSamples);
    const auto keep = down.span - 1;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* even = downEvenHistory[ch].data();
        auto* odd = downOddHistory[ch].data();
        const auto* y = oversampled.getReadPointer ((int) ch);
        auto* out = output.getChannelPointer (ch);

        for (int i = 0; i < n; ++i)
        {
            even[keep + i] = y[2 * i];
            odd[downOddDelay + i] = y[2 * i + 1];
        }

        foldedSums (even, down.span, down.pairTaps.data(), (int) down.pairTaps.size(), out, n);

        for (int i = 0; i < n; ++i)
            out[i] += odd[i] * down.centreTap;

        keepTail (downEvenHistory[ch], keep, n);
        keepTail (downOddHistory[ch], downOddDelay, n);
    }
}
