// q718-host: loads the built VST3 bundle, prints what a host sees of it,
// processes audio through it and writes the result as a WAV file.
//
//   q718-host [--plugin bundle.vst3] [--in input.wav] [--out output.wav]
//             [--rate 48000] [--block 512] [--seconds 2]
//             [--set "Parameter Name=value" ...] [--state-out file] [--state-in file]

#include "HostSession.h"

#include <iostream>

namespace
{
// Drives a VST3 plug-in from the command line. main gathers the arguments and hands them to run,
// which reads or synthesises audio, loads the bundle through the host helpers, prints its
// description and restores state. It then applies each --set, renders the buffer in place block by
// block, and writes the WAV file and, if asked, the state. Options are looked up by flag with the
// following argument as the value, so only a flag's first occurrence counts, and a flag given last
// with no value yields the fallback. Any failure prints to stderr and returns 1.
juce::String argValue (const juce::StringArray& args, const juce::String& name, const juce::String& fallback = {})
{
    const auto i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Only parameters exposed as HostedAudioProcessorParameter are searched; the text may match either
// the ID or the name up to 256 characters, the first match wins, and nullptr means no match.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withId->getParameterID() == id || p->getName (256) == id)
                return p;

    return nullptr;
}

int run (const juce::StringArray& args)
{
    // rate is not const: it is passed to host::readWav together with the buffer, and its value
    // after that call is what the plug-in is loaded and prepared at.
    const auto bundle = juce::File (argValue (args, "--plugin", host::defaultBundle().getFullPathName()));
    auto rate = argValue (args, "--rate", "48000").getDoubleValue();
    // The block size is at least 1 and seconds is clamped to 0.01..600, so --seconds 0 gives 0.01;
    // seconds is only used for the generated test signal.
    const auto block = juce::jmax (1, argValue (args, "--block", "512").getIntValue());
    const auto seconds = juce::jlimit (0.01, 600.0, argValue (args, "--seconds", "2").getDoubleValue());
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (argValue (args, "--out", "q718-output.wav"));

    juce::AudioBuffer<float> audio;
    if (args.contains ("--in"))
    {
        juce::String error;
        if (! host::readWav (juce::File::getCurrentWorkingDirectory().getChildFile (argValue (args, "--in")), audio, rate, error))
        {
            std::cerr << error << std::endl;
            return 1;
        }
    }
    else
    {
        audio = host::makeTestSignal (rate, seconds);
    }

    auto loaded = host::load (bundle, rate, block);
    // Loading counts as failed if either the instance is missing or an error text came back.
    if (loaded.instance == nullptr || loaded.error.isNotEmpty())
    {
        std::cerr << "loading failed: " << loaded.error << std::endl;
        return 1;
    }

    auto& plugin = *loaded.instance;
    const auto& d = loaded.description;
    std::cout << "plug-in:     " << d.name << " by " << d.manufacturerName << ", version " << d.version << "\n"
              << "category:    " << d.category << "\n"
              << "format:      " << d.pluginFormatName << "\n"
              << "parameters:  " << plugin.getParameters().size() << "\n"
              << "buses:       " << plugin.getTotalNumInputChannels() << " in, " << plugin.getTotalNumOutputChannels() << " out\n";

    // State is restored before the --set loop, so explicit settings override values from the state
    // file.
    if (args.contains ("--state-in"))
    {
        juce::MemoryBlock state;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (argValue (args, "--state-in")).loadFileAsData (state))
        {
            std::cerr << "cannot read the state file" << std::endl;
            return 1;
        }
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        std::cout << "state:       restored " << state.getSize() << " bytes\n";
    }

    // Every --set is handled, not just the first; its argument is split at the first '=', so
    // "Gain" alone gives the ID "Gain" and an empty text.
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] != "--set" || i + 1 >= args.size())
            continue;

        const auto id = args[i + 1].upToFirstOccurrenceOf ("=", false, false);
        const auto text = args[i + 1].fromFirstOccurrenceOf ("=", false, false);
        if (auto* p = findParameter (plugin, id))
        {
            // The text goes through the parameter's own text-to-value conversion, and the printed
            // value is read back from the parameter.
            p->setValueNotifyingHost (p->getValueForText (text));
            std::cout << "set:         " << p->getName (64) << " = " << p->getCurrentValueAsText() << "\n";
        }
        else
        {
            std::cerr << "unknown parameter " << id << std::endl;
            return 1;
        }
    }

    // Parameter changes from the host reach the plug-in with the next block;
    // a latency change is reported from the plug-in's message-thread timer.
    {
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    }
    // The latency is read only after the silent block and the dispatch loop have run.
    plugin.prepareToPlay (rate, block);
    std::cout << "latency:     " << plugin.getLatencySamples() << " samples\n";

    // getMagnitude spans every channel and sample, so each peak is the largest absolute value
    // anywhere in the buffer.
    const auto inputPeak = audio.getMagnitude (0, audio.getNumSamples());
    host::process (plugin, audio, block);
    const auto outputPeak = audio.getMagnitude (0, audio.getNumSamples());

    // Any NaN or infinity stops the run before the WAV file is written.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            if (! std::isfinite (audio.getSample (ch, n)))
            {
                std::cerr << "the plug-in produced a non-finite sample" << std::endl;
                return 1;
            }

    std::cout << "processed:   " << audio.getNumSamples() << " samples at " << rate << " Hz in blocks of " << block
              << ", peak in " << juce::Decibels::gainToDecibels (inputPeak) << " dBFS, out "
              << juce::Decibels::gainToDecibels (outputPeak) << " dBFS\n";

    if (! host::writeWav (outFile, audio, rate))
    {
        std::cerr << "cannot write " << outFile.getFullPathName() << std::endl;
        return 1;
    }
    std::cout << "written:     " << outFile.getFullPathName() << "\n";

    // The state is saved after processing, so it reflects the plug-in as it stands after the
    // render.
    if (args.contains ("--state-out"))
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (argValue (args, "--state-out")).replaceWithData (state.getData(), state.getSize()))
        {
            std::cerr << "cannot write the state file" << std::endl;
            return 1;
        }
        std::cout << "state:       saved " << state.getSize() << " bytes\n";
    }

    plugin.releaseResources();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // --help or -h anywhere in the arguments prints the usage and skips loading entirely.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << "usage: q718-host [--plugin bundle.vst3] [--in input.wav] [--out output.wav] [--rate hz] [--block n]\n"
                     "                 [--seconds s] [--set \"Parameter Name=text\" ...] [--state-in file] [--state-out file]\n";
        return 0;
    }

    const auto result = run (args);
    // Singletons are deleted while the JUCE initialiser is still in scope.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
