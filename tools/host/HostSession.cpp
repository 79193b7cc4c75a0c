/*
 * Hosts one VST3 plug-in for offline runs: load scans a bundle, creates its first plug-in type,
 * asks it for a stereo in and out layout and prepares it at the given rate and block size. process
 * then feeds a caller's buffer through that instance block by block. makeTestSignal, readWav and
 * writeWav supply and store the audio that passes through it. defaultBundle gives the path fixed
 * at build time, if there is one.
 */
#include "HostSession.h"

namespace host
{
LoadedPlugin load (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        result.error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return result;
    }

    // Only the first type the bundle reports is used; any others are ignored.
    result.description = *found.getFirst();
    // On failure the format writes its reason into result.error and leaves instance null.
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, result.error);

    if (result.instance == nullptr)
        return result;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // A refused layout still falls through to preparation, so the caller can get a live instance
    // together with a non-empty error.
    if (! result.instance->setBusesLayout (layout))
        result.error = "the plug-in refused a stereo layout";

    result.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    result.instance->prepareToPlay (sampleRate, blockSize);
    return result;
}

void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    // The work block always has at least two channels, so a mono buffer still reaches the plug-in
    // as stereo with a silent second channel.
    const auto channels = juce::jmax (2, audio.getNumChannels());
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples at blockSize 512 run as 512 then 488.
        const auto count = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Resizing keeps the allocation, and clear wipes whatever the plug-in left in channels the
        // input does not fill.
        block.setSize (channels, count, false, false, true);
        block.clear();

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, audio, ch, start, count);

        plugin.processBlock (block, midi);

        // Only the input's own channels are copied back, overwriting each input block in place.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, start, block, ch, 0, count);
    }
}

juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
{
    const auto length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> audio (2, length);
    const auto left = juce::Decibels::decibelsToGain (-12.0);
    const auto right = juce::Decibels::decibelsToGain (-18.0);

    for (int n = 0; n < length; ++n)
    {
        const auto t = n / sampleRate;
        // A click of 0.5 lands on every sample index divisible by half the rate in samples: at 48
        // kHz that is n = 0, 24000, 48000 and so on.
        const auto click = (n % (int) (sampleRate * 0.5)) == 0 ? 0.5 : 0.0;
        audio.setSample (0, n, (float) (left * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t) + click));
        audio.setSample (1, n, (float) (right * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + click));
    }

    return audio;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as a WAV file";
        return false;
    }

    // Only the first one or two source channels are read; with one, it is copied into the right
    // channel so the buffer always ends up stereo.
    const auto channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    audio.setSize (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, channels > 1);

    if (channels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());

    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Deleting first makes the output stream start on an empty file rather than behind old
    // contents.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // Writes 24-bit samples with no metadata, at the buffer's own channel count.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(),
                                                                          sampleRate, (unsigned int) audio.getNumChannels(),
                                                                          24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::File defaultBundle()
{
   #ifdef Q718_DEFAULT_BUNDLE
    // Without the build definition this returns a default File, which callers must treat as no
    // bundle.
    return juce::File (Q718_DEFAULT_BUNDLE);
   #else
    return {};
   #endif
}
} // namespace host
