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
        delayInt[ch] = juce::jlimit (0, length - 1, (int) delay[ch]);
        const auto d = delayInt[ch];

        // Positions walk downwards and wrap; the delay is below the length,
        // so one subtraction brings the read index back into the ring.
        for (int n = 0; n < numSamples; ++n)
        {
            store[w] = data[n];
            w = w == 0 ? length - 1 : w - 1;
            const auto index = r + d;
            data[n] = store[index >= length ? index - length : index];
            r = r == 0 ? length - 1 : r - 1;
        }

        writePos[(size_t) ch] = w;
        readPos[(size_t) ch] = r;
    }
}
