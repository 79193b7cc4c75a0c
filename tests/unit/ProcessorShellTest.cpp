/*
 * Tests the processor's host-facing shell and the platform helpers without any audio. The tests
 * cover fixed answers about identity, MIDI and programs, a single stereo-in to stereo-out bus
 * layout, the wrapper and OS info strings, distinct parameter identifiers, and a shared documents
 * folder that can be redirected. Each test builds its own PluginProcessor. The VST3 test sets the
 * static wrapper type only around one construction.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "core/Platform.h"

namespace
{
// Builds a layout with exactly one input and one output bus, the shape each case below asks
// checkBusesLayoutSupported about.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorShell, HostFacingOverrides)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Q718 HVX Tandrel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Selecting a program other than the single one is expected to leave the current program at 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A program list entry without a name is refused by VST3 validation.
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Renaming is expected to have no effect, so the only program keeps its name.
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getProgramName (0), "Default");

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorShell, OnlyStereoInToStereoOutIsAccepted)
{
    PluginProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // Only the first case should pass. The disabled input shows that a missing input is refused
    // even with a stereo output.
    const Case cases[] = {
        { stereo, stereo, true },
        { mono, mono, false },
        { mono, stereo, false },
        { stereo, mono, false },
        { surround, surround, false },
        { juce::AudioChannelSet::disabled(), stereo, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (ProcessorShell, InfoStringsNameTheWrapper)
{
    // The wrapper type applies to the next processor constructed, so it is reset right after.
    // Later processors in the run then see Undefined.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (processor.getWrapperTypeText(), "VST3");
    EXPECT_EQ (processor.getOsNameText(), juce::SystemStats::getOperatingSystemName());
}

TEST (ProcessorShell, IdentifiersAreDistinct)
{
    PluginProcessor processor;
    auto all = testView (processor).getParameterIds();
    // Three more identifiers join the parameter ids. removeDuplicates (false) compares
    // case-sensitively, so equal sizes mean no two strings match exactly.
    all.addArray ({ ids::analogFilterType, ids::analogFilterStep, ids::fxSwitch });
    juce::StringArray unique (all);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), all.size());
    // The extension is 11 characters long, so dropping that many from a preset file name gives
    // back its bare name, as "Default" here.
    EXPECT_EQ (presetExtensionLength, 11);
    EXPECT_EQ (("Default" + presetExtension).dropLastCharacters (presetExtensionLength), "Default");
}

TEST (Platform, DocumentsFolderCanBeRedirected)
{
    const auto defaultFolder = platform::getSharedDocumentsFolder();
    // The test runner moved HOME into a temporary folder.
    EXPECT_TRUE (defaultFolder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
        << defaultFolder.getFullPathName();

    const auto redirected = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("q718-docs");
    platform::setSharedDocumentsFolderOverride (redirected);
    EXPECT_EQ (platform::getSharedDocumentsFolder(), redirected);
    // An empty File clears the override, and the default folder comes back.
    platform::setSharedDocumentsFolderOverride ({});
    EXPECT_EQ (platform::getSharedDocumentsFolder(), defaultFolder);

    const auto file = redirected.getChildFile ("guide.pdf");
    file.deleteFile();
    EXPECT_FALSE (platform::fileExists (file));
    // Opening a file that does not exist is expected to report failure.
    EXPECT_FALSE (platform::openDocument (file));
    ASSERT_TRUE (file.create().wasOk());
    EXPECT_TRUE (platform::fileExists (file));
    // The folder itself is expected to count as no file, while the file inside it does.
    EXPECT_FALSE (platform::fileExists (redirected));
    redirected.deleteRecursively();

    const auto before = platform::getMillisecondCounter();
    juce::Thread::sleep (20);
    // The check accepts 5 ms less than the 20 ms slept.
    EXPECT_GE (platform::getMillisecondCounter() - before, 15u);
}
