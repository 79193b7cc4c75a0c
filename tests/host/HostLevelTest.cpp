// Loads the built VST3 bundle through the framework's VST3 hosting, as a DAW
// does, and checks what the host sees of it.
#include <gtest/gtest.h>

#include "HostTestSupport.h"

// Gives this test the VST3 SDK interface declarations (IComponent, IUnitInfo) that the
// program-list check below queries directly.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
// Indexed by parameter position 0 to 37 and compared in order with getName (128), so renaming or
// reordering a plug-in parameter must be mirrored here.
const char* const expectedNames[] = {
    "InfoDump", "Bypass", "Polarity Flip", "Attack", "Release", "Comp Out", "Ratio", "SC/HP", "Comp Actv",
    "Threshold", "OS SW", "Analog", "Summing", "TLA", "TLA Mode", "Link Faders", "L Fader", "R Fader",
    "EQ L Band", "EQ H Band", "EQ ACTV", "EQ Mult.", "HPF", "LPF", "EQ L Freq", "EQ LM Freq", "EQ MH Freq",
    "EQ H Freq", "EQ L Gain", "EQ LM Gain", "EQ MH Gain", "EQ H Gain", "EQ Trim Out", "Input", "BIAS",
    "Punch", "Widener", "Smooth",
};

class HostLevel : public ::testing::Test
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; each caller must still ASSERT_NE on the instance before dereferencing it.
    host::LoadedPlugin loadPlugin (double rate = 48000.0, int block = 256)
    {
        auto loaded = host::load (hosttest::bundlePath(), rate, block);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        EXPECT_TRUE (loaded.error.isEmpty()) << loaded.error;
        return loaded;
    }

    // Forwards to the shared helper so tests can call it unqualified; each caller asserts the
    // result is non-null before use.
    static juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        return hosttest::byName (plugin, name);
    }
};
} // namespace

TEST_F (HostLevel, IdentityBusesAndParameters)
{
    auto loaded = loadPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    const auto& d = loaded.description;

    EXPECT_EQ (d.name, "Q718 HVX Tandrel");
    EXPECT_EQ (d.manufacturerName, "Varnel Kestrin");
    EXPECT_EQ (d.version, "1.2.0");
    EXPECT_EQ (d.category, "Fx|Dynamics|EQ|Mastering|Spatial");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin.getLatencySamples(), 0);
    EXPECT_EQ (plugin.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin.acceptsMidi());

    // The plug-in's 38 parameters, then the bypass parameter the wrapper adds.
    const auto& params = plugin.getParameters();
    // 38 plug-in parameters plus the wrapper's bypass, which must sit last at index 38 for the
    // getBypassParameter check.
    ASSERT_EQ (params.size(), 39);
    for (int i = 0; i < 38; ++i)
        EXPECT_EQ (params[i]->getName (128), juce::String (expectedNames[i])) << "parameter " << i;
    EXPECT_EQ (plugin.getBypassParameter(), params[38]);

    // The wrapper lists the one program in a program list; a program without
    // a name there fails VST3 validation.
    {
        using namespace Steinberg;
        // component stays null unless getExtensions calls visitVST3Client, so a non-VST3 instance
        // fails the ASSERT_NE below instead of crashing.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        };
        ComponentOf visitor;
        plugin.getExtensions (visitor);
        auto* component = visitor.component;
        ASSERT_NE (component, nullptr);
        Vst::IUnitInfo* unitInfo = nullptr;
        // A successful queryInterface hands back a counted reference, which is why
        // unitInfo->release() runs once the checks are done.
        ASSERT_EQ (component->queryInterface (Vst::IUnitInfo::iid, (void**) &unitInfo), kResultOk);
        ASSERT_NE (unitInfo, nullptr);
        ASSERT_EQ (unitInfo->getProgramListCount(), 1);
        Vst::ProgramListInfo listInfo {};
        ASSERT_EQ (unitInfo->getProgramListInfo (0, listInfo), kResultOk);
        EXPECT_EQ (listInfo.programCount, 1);
        Vst::String128 name {};
        ASSERT_EQ (unitInfo->getProgramName (listInfo.id, 0, name), kResultOk);
        // String128 is a fixed array of UTF-16 code units, so it is reinterpreted as UTF-16 for
        // JUCE to read up to its terminator.
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((juce::CharPointer_UTF16::CharType*) name)), "Default");
        unitInfo->release();
    }

    // Value texts travel through the wrapper.
    auto* hpf = byName (plugin, "HPF");
    ASSERT_NE (hpf, nullptr);
    // A normalised 0.5 must display as "40.0", so the text comes from the plug-in's own formatting
    // rather than a generic number.
    EXPECT_EQ (hpf->getText (0.5f, 64), "40.0");

    // Mono or mismatched layouts are refused, stereo is taken back.
    for (const auto& [in, out] : { std::pair { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
                                   std::pair { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        // Each layout is tried with the processor released, and both mono-in cases must be
        // refused.
        plugin.releaseResources();
        EXPECT_FALSE (plugin.setBusesLayout (layout)) << in.getDescription() << " -> " << out.getDescription();
    }
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // After the refusals the plug-in must still accept stereo in and out, so a refused request
    // leaves it usable.
    EXPECT_TRUE (plugin.setBusesLayout (stereo));
}

TEST_F (HostLevel, AudioPassesAndStaysFinite)
{
    auto loaded = loadPlugin (48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr);

    auto audio = host::makeTestSignal (48000.0, 0.5);
    // Measured before processing because host::process writes its output back into the same
    // buffer.
    const auto inputRms = audio.getRMSLevel (0, 0, audio.getNumSamples());
    host::process (*loaded.instance, audio, 256);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, n)));

    // With every setting at its default the channel strip is close to unity.
    const auto outputRms = audio.getRMSLevel (0, audio.getNumSamples() / 2, audio.getNumSamples() / 2);
    // Only the second half of the output is measured, keeping start-up transients out; the bounds
    // allow roughly ±6 dB (factors 0.5 and 2) around the input RMS.
    EXPECT_GT (outputRms, inputRms * 0.5f);
    EXPECT_LT (outputRms, inputRms * 2.0f);
}

// A host's text entry goes through the VST3 controller's text-to-value
// conversion: the texts the plug-in shows select the values that show them.
TEST_F (HostLevel, TypedTextsSetTheValuesThatShowThem)
{
    auto loaded = loadPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    struct Case { const char* name; const char* typed; const char* shows; };
    // The typed text need not match the display: "6" for EQ L Gain shows "6.00", and "12" for
    // Threshold shows "-12.00". HPF appears twice to check two different values.
    const Case cases[] = {
        { "Bypass", "ON", "ON" }, { "OS SW", "off", "OFF" }, { "Ratio", "B", "B" },
        { "Analog", "Solvane", "Solvane" }, { "Summing", "8 Ch", "8 Ch" }, { "HPF", "20.0", "20.0" },
        { "HPF", "70", "70" }, { "LPF", "10K", "10K" }, { "EQ L Freq", "100", "100" },
        { "EQ Mult.", "1.00", "1.00" }, { "EQ L Gain", "6", "6.00" }, { "Threshold", "12", "-12.00" },
        { "Input", "-6 dB", "-6.00 dB" }, { "Punch", "2", "2" },
    };

    for (const auto& c : cases)
    {
        // Names the case in any failure, since one parameter can appear in more than one case.
        SCOPED_TRACE (juce::String (c.name) + " typed '" + c.typed + "'");
        auto* p = byName (plugin, c.name);
        ASSERT_NE (p, nullptr);
        // getValueForText turns the text into a normalised value through the controller; setting
        // that value and reading back the current text checks the round trip.
        p->setValueNotifyingHost (p->getValueForText (c.typed));
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.shows));
    }
}
