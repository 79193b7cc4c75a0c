#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

// Loads a VST3 bundle through the framework's VST3 hosting, the way a DAW does,
// and runs audio through it. Shared by the host tool and the host-level tests.
namespace host
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// Finds the plug-in in the bundle and creates a stereo in, stereo out instance
// prepared at the given rate and block size.
LoadedPlugin load (const juce::File& bundle, double sampleRate, int blockSize);

// Runs the whole buffer through the plug-in in blocks of at most blockSize.
void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize);

// A stereo test signal: a 1 kHz sine at -12 dBFS on the left, a 220 Hz sine
// at -18 dBFS on the right, with a click every half second.
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds);

bool readWav (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

juce::File defaultBundle();
} // namespace host
