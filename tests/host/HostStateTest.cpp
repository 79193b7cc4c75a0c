// State and preset files seen from a host: two instances of the built VST3
// bundle, loaded the way a DAW loads them.

#include <gtest/gtest.h>

#include "HostTestSupport.h"


namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadInstance() { return hosttest::loadInstance (48000.0, 512); }

// Host parameter changes reach the plug-in with the next block.
void runOneBlock (juce::AudioPluginInstance& plugin)
{
    auto audio = host::makeTestSignal (48000.0, 0.01);
    host::process (plugin, audio, 512);
}

// The ends of each range: legal values of stepped and continuous parameters
// alike, so the plug-in keeps them as the host set them.
void moveEveryParameter (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

    runOneBlock (plugin);
}

// The plug-in's own state block inside the host's state: the framework's
// host keeps the VST3 component state in base64 under "IComponent", and the
// wrapper appends its private data after the plug-in's block.
juce::MemoryBlock pluginBlockOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());

    if (component.getSize() < 9)
        return {};

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    return juce::MemoryBlock (component.getData(), juce::jmin (component.getSize(), textLength + 9));
}

// The wrapper's own bypass travels in the host's state only, not in the
// plug-in's block (nor in a preset file); it is compared when asked.
void expectSameParameterValues (juce::AudioPluginInstance& expected, juce::AudioPluginInstance& actual, bool withHostBypass)
{
    ASSERT_EQ (expected.getParameters().size(), actual.getParameters().size());
    ASSERT_NE (expected.getBypassParameter(), nullptr);

    for (int i = 0; i < expected.getParameters().size(); ++i)
    {
        auto* p = expected.getParameters()[i];
        if (p == expected.getBypassParameter() && ! withHostBypass)
            continue;

        SCOPED_TRACE (p->getName (64));
        EXPECT_NEAR (actual.getParameters()[i]->getValue(), p->getValue(), 1.0e-6f);
        EXPECT_EQ (actual.getParameters()[i]->getCurrentValueAsText(), p->getCurrentValueAsText());
    }
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

TEST (HostState, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto source = loadInstance();
    auto target = loadInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    moveEveryParameter (*source);
    int moved = 0;
    for (int i = 0; i < source->getParameters().size(); ++i)
        moved += std::abs (source->getParameters()[i]->getValue() - target->getParameters()[i]->getValue()) > 1.0e-3f ? 1 : 0;
    EXPECT_GE (moved, 38) << "the instances start out different";

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());

    expectSameParameterValues (*source, *target, true);

    const auto block = pluginBlockOf (*source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Q718");
    EXPECT_EQ (pluginBlockOf (*target), block) << "the restored instance saves the same block";
}

TEST (HostState, PresetFileWrittenByOneInstanceIsReadByAnother)
{
    const auto vendorFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Varnel Kestrin");
    const auto folder = vendorFolder.getChildFile ("Q718 HVX Tandrel/Presets");
    vendorFolder.deleteRecursively();

    auto first = loadInstance();
    ASSERT_NE (first, nullptr);

    // The first instance finds no preset folder and writes "Default" from its
    // fresh state, then loads it back.
    const auto defaultPreset = folder.getChildFile ("Default.Q718Preset");
    ASSERT_TRUE (defaultPreset.existsAsFile());
    const auto firstWritten = bytesOf (defaultPreset);
    auto written = juce::AudioProcessor::getXmlFromBinary (firstWritten.getData(), (int) firstWritten.getSize());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "Q718");
    auto* nameEntry = written->getChildElement (written->getNumChildElements() - 1);
    EXPECT_EQ (nameEntry->getStringAttribute ("id"), "vk_q718_presetname");
    EXPECT_EQ (nameEntry->getStringAttribute ("value"), "Default");
    EXPECT_EQ (pluginBlockOf (*first), firstWritten);

    // The first instance's edited state becomes the default preset, as the
    // preset bar saves it.
    moveEveryParameter (*first);
    const auto saved = pluginBlockOf (*first);
    ASSERT_GT (saved.getSize(), 9u);
    ASSERT_TRUE (defaultPreset.replaceWithData (saved.getData(), saved.getSize()));
    const juce::Time longAgo (2020, 0, 1, 12, 0);
    defaultPreset.setLastModificationTime (longAgo);

    auto second = loadInstance();
    ASSERT_NE (second, nullptr);

    expectSameParameterValues (*first, *second, false);
    EXPECT_EQ (pluginBlockOf (*second), saved);
    EXPECT_EQ (bytesOf (defaultPreset), saved);
    EXPECT_EQ (defaultPreset.getLastModificationTime(), longAgo) << "an up-to-date preset is not rewritten";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    first.reset();
    second.reset();
    vendorFolder.deleteRecursively();
}
