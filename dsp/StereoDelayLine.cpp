#include "dsp/StereoDelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

StereoDelayLine::StereoDelayLine (int maximumDelay)
    : length (juce::jmax (maximumDelay + 1, 4))
{
}

void StereoDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    length = juce::jmax (4, (int) spec.sampleRate);
    const auto channels = (int) juce::jmax ((juce::uint32) 1, spec.numChannels);
    ring.setSize (channels, length, false, false, false);
    writePos.assign ((size_t) channels, 0);
    sampleRate = spec.sampleRate;
    ring.clear();
}

void StereoDelayLine::setDelay (double samples, int channel) noexcept
{
    const auto value = samples < 0.0 || std::isnan (samples) ? 0.0 : juce::jmin (samples, (double) (length - 1));

    if (channel == 1 || channel == -1)
        delay[1] = value;
    if (channel == 0 || channel == -1)
        delay[0] = value;
}

// Sample n of the channel goes into the ring at writePos + n and comes out
// `d` positions behind it, both wrapping at the ring's end. The block is
// taken in runs in which neither position wraps: each run is copied in whole
// and then read out whole, which gives what writing and reading sample by
// sample gives as long as a run is no longer than length - d (no sample of
// the run lands where an earlier sample of the same run still has to be read
// from). `out` null only writes.
void StereoDelayLine::run (const double* in, double* out, int channel, int numSamples) noexcept
{
    auto* store = ring.getWritePointer (channel);
    auto w = writePos[(size_t) channel];
    const auto d = juce::jlimit (0, length - 1, (int) delay[channel]);
    const auto longestRun = d > 0 ? length - d : length;

    for (int done = 0; done < numSamples;)
    {
        const auto r = w >= d ? w - d : w - d + length;
        const auto count = std::min ({ numSamples - done, length - w, length - r, longestRun });

        std::memcpy (store + w, in + done, sizeof (double) * (size_t) count);

        // With no delay the output is the input itself.
        if (out != nullptr && d > 0)
            std::memcpy (out + done, store + r, sizeof (double) * (size_t) count);

        done += count;
        w += count;

        if (w == length)
            w = 0;
    }

    writePos[(size_t) channel] = w;
}

void StereoDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    buffer.setNotClear();

    const auto channels = juce::jmin (2, buffer.getNumChannels(), ring.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        run (data, data, ch, buffer.getNumSamples());
    }
}

void StereoDelayLine::write (const juce::AudioBuffer<double>& buffer) noexcept
{
    const auto channels = juce::jmin (2, buffer.getNumChannels(), ring.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        run (buffer.getReadPointer (ch), nullptr, ch, buffer.getNumSamples());
}

void StereoDelayLine::readBack (juce::AudioBuffer<double>& out, int numSamples, double samples) const noexcept
{
    const auto channels = juce::jmin (2, out.getNumChannels(), ring.getNumChannels());
    const auto count = juce::jlimit (0, juce::jmin (out.getNumSamples(), length), numSamples);
    const auto d = juce::jlimit (0, length - count, (int) (std::isnan (samples) ? 0.0 : samples));

    out.setNotClear();

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* store = ring.getReadPointer (ch);
        auto* dest = out.getWritePointer (ch);
        auto r = writePos[(size_t) ch] - count - d;

        while (r < 0)
            r += length;

        for (int i = 0; i < count; ++i)
        {
            dest[i] = store[r];

            if (++r == length)
                r = 0;
        }
    }
}
