#include "dsp/StereoDelayLine.h"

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
    readPos.assign ((size_t) channels, 0);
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

void StereoDelayLine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    buffer.setNotClear();

    const auto channels = juce::jmin (2, buffer.getNumChannels(), ring.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto* store = ring.getWritePointer (ch);
        auto w = writePos[(size_t) ch];
        auto r = readPos[(size_t) ch];
        delayInt[ch] = (int) delay[ch];
        const auto d = delayInt[ch];

        for (int n = 0; n < numSamples; ++n)
        {
            store[w] = data[n];
            w = (w + length - 1) % length;
            data[n] = store[(r + d) % length];
            r = (r + length - 1) % length;
        }

        writePos[(size_t) ch] = w;
        readPos[(size_t) ch] = r;
    }
}
