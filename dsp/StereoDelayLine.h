#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <vector>

// Integer-sample delay for two channels, with one delay per channel. Used to
// line the dry path and the compressor's side-chain up with the latency of the
// oversampled equaliser.
class StereoDelayLine
{
public:
    explicit StereoDelayLine (int maximumDelay);

    // Allocates one second of storage per channel and silences it; the
    // requested delays are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Negative delays give 0, delays past the storage give length - 1;
    // channel -1 sets both channels.
    void setDelay (double samples, int channel = -1) noexcept;

    // Delays channels 0 and 1 in place; further channels are left alone.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Takes channels 0 and 1 into the line as process() would, without
    // reading the delayed samples out: for a path whose delayed output is
    // not needed this block but must carry the right history into a later one.
    void write (const juce::AudioBuffer<double>& buffer) noexcept;

    // The last `numSamples` samples taken in on channels 0 and 1, as they
    // come out with a delay of `samples` instead of the line's own (into
    // `out`, whose channels 0 and 1 take them): what the line gave before its
    // delay changed.
    void readBack (juce::AudioBuffer<double>& out, int numSamples, double samples) const noexcept;

    double getDelay (int channel) const noexcept { return delay[juce::jlimit (0, 1, channel)]; }
    int getLength() const noexcept { return length; }

private:
    double sampleRate = 44100.0;
    void run (const double* in, double* out, int channel, int numSamples) noexcept;

    juce::AudioBuffer<double> ring;
    std::vector<int> writePos;
    double delay[2] { 0.0, 0.0 };
    int length;
};
