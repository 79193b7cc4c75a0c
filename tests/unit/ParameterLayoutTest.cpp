/*
 * Checks that a newly built PluginProcessor exposes its parameters in the order a host sees them,
 * with the expected IDs, names, ranges, steps, defaults and categories. expectedLayout is the one
 * reference table. checkLayout drops the gain reduction meter row unless the AAX flag is set, then
 * compares the processor's parameter list against the table index by index. The wrapper type must
 * be set before the processor is constructed and reset after it, so the VST3 and AAX tests each
 * get their own layout without affecting later processors. A third test checks the skew settings
 * of the threshold and fader ranges.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

namespace
{
// One expected parameter: ID, display name, and the plain-value range, interval and default, all
// compared as floats. A step of 1 marks a stepped or switch parameter.
struct ParameterRow
{
    const char* id;
    const char* name;
    float min, max, step, defaultValue;
};

// Layout order as a host sees it (the VST3 build).
const ParameterRow expectedLayout[] = {
    { "vk_q718_infodump_btn", "InfoDump", 0, 1, 1, 0 },
    { "vk_q718_bypass_btn", "Bypass", 0, 1, 1, 0 },
    { "vk_q718_phaseflip_btn", "Polarity Flip", 0, 1, 1, 0 },
    { "vk_q718_comp_attack_sldr", "Attack", -10, 10, 0.01f, 0 },
    { "vk_q718_comp_release_sldr", "Release", -10, 10, 0.01f, 0 },
    { "vk_q718_comp_output_sldr", "Comp Out", -12, 12, 0.01f, 0 },
    { "vk_q718_comp_ratio_btn", "Ratio", 0, 1, 1, 0 },
    { "vk_q718_comp_schp_btn", "SC/HP", 0, 1, 1, 0 },
    { "vk_q718_comp_bypass_btn", "Comp Actv", 0, 1, 1, 0 },
    { "vk_q718_comp_threshold_sldr", "Threshold", -50, 0, 0.01f, 0 },
    { "vk_q718_os_btn", "OS SW", 0, 1, 1, 1 },
    { "vk_q718_emu_savlatte_sldr", "Analog", 0, 1, 1, 0 },
    { "vk_q718_emu_x2x8_sldr", "Summing", 0, 1, 1, 0 },
    { "vk_q718_emu_lineamp_sldr", "TLA", 0, 1, 1, 1 },
    { "vk_q718_emu_lineampmode_sldr", "TLA Mode", 0, 1, 1, 0 },
    { "vk_q718_linkout_btn", "Link Faders", 0, 1, 1, 1 },
    { "vk_q718_mainoutl_sldr", "L Fader", -12, 12, 0.01f, 0 },
    { "vk_q718_mainoutr_sldr", "R Fader", -12, 12, 0.01f, 0 },
    { "vk_q718_eq_peaklowshelf_sldr", "EQ L Band", 0, 1, 1, 1 },
    { "vk_q718_eq_peakhighshelf_sldr", "EQ H Band", 0, 1, 1, 1 },
    { "vk_q718_eq_actv_btn", "EQ ACTV", 0, 1, 1, 0 },
    { "vk_q718_eq_gainx_sldr", "EQ Mult.", 0, 2, 1, 2 },
    { "vk_q718_eq_hpf_sldr", "HPF", 0, 4, 1, 0 },
    { "vk_q718_eq_lpf_sldr", "LPF", 0, 4, 1, 4 },
    { "vk_q718_eq_lfreq_sldr", "EQ L Freq", 0, 6, 1, 0 },
    { "vk_q718_eq_lmfreq_sldr", "EQ LM Freq", 0, 6, 1, 0 },
    { "vk_q718_eq_mhfreq_sldr", "EQ MH Freq", 0, 6, 1, 0 },
    { "vk_q718_eq_hfreq_sldr", "EQ H Freq", 0, 6, 1, 0 },
    { "vk_q718_eq_lgain_sldr", "EQ L Gain", -5, 5, 1, 0 },
    { "vk_q718_eq_lmgain_sldr", "EQ LM Gain", -5, 5, 1, 0 },
    { "vk_q718_eq_mhgain_sldr", "EQ MH Gain", -5, 5, 1, 0 },
    { "vk_q718_eq_hgain_sldr", "EQ H Gain", -5, 5, 1, 0 },
    { "vk_q718_eq_outgain_sldr", "EQ Trim Out", -12, 12, 0.01f, 0 },
    { "vk_q718_input_sldr", "Input", -12, 12, 0.01f, 0 },
    { "vk_q718_bias_sldr", "BIAS", -36, 36, 0.01f, 0 },
    { "vk_q718_gainreduction_val", "GR", 0, 1, 0.001f, 1 }, // AAX build only
    { "vk_q718_punch_sldr", "Punch", 0, 3, 1, 0 },
    { "vk_q718_widener_sldr", "Widener", 0, 1, 1, 1 },
    { "vk_q690_boostengine_sldr", "Smooth", 0, 1, 1, 0 },
};

// Fetches a parameter by index as an AudioParameterFloat. checkLayout uses it for every index, so
// even the buttons are expected to be float parameters, and a failed cast is reported with its
// index.
juce::AudioParameterFloat& floatParameter (juce::AudioProcessor& p, int index)
{
    auto* param = dynamic_cast<juce::AudioParameterFloat*> (p.getParameters()[index]);
    EXPECT_NE (param, nullptr) << "parameter " << index << " is not a float parameter";
    return *param;
}

void checkLayout (juce::AudioProcessor& processor, bool aax)
{
    // Builds the expected list for this build. For AAX it keeps all 39 rows; for other wrappers it
    // keeps 38, without the gain reduction row. Table order is kept, so the meter lands at index
    // 35 in AAX.
    std::vector<ParameterRow> rows;
    for (const auto& row : expectedLayout)
        if (aax || juce::String (row.id) != "vk_q718_gainreduction_val")
            rows.push_back (row);

    // ASSERT ends the test on a count mismatch, so the index loop below stays inside the parameter
    // list.
    ASSERT_EQ ((size_t) processor.getParameters().size(), rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Tags every failure in this iteration with the row's ID.
        SCOPED_TRACE (rows[i].id);
        auto& p = floatParameter (processor, (int) i);
        EXPECT_EQ (p.getParameterID(), juce::String (rows[i].id));
        EXPECT_EQ (p.getVersionHint(), 1);
        // A limit of 100 characters is long enough that no expected name is shortened.
        EXPECT_EQ (p.getName (100), juce::String (rows[i].name));
        EXPECT_EQ (p.getLabel(), juce::String());
        EXPECT_FLOAT_EQ (p.range.start, rows[i].min);
        EXPECT_FLOAT_EQ (p.range.end, rows[i].max);
        EXPECT_FLOAT_EQ (p.range.interval, rows[i].step);
        // The default is read in normalised form through the AudioProcessorParameter interface,
        // then converted back to plain units to compare with the table.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (p).getDefaultValue()), rows[i].defaultValue);
        // A fresh processor must also hold its default as its current value.
        EXPECT_FLOAT_EQ (p.get(), rows[i].defaultValue);

        // Only the gain reduction meter reports the compressor/limiter meter category; every other
        // row expects the generic category.
        const auto expectedCategory = juce::String (rows[i].id) == "vk_q718_gainreduction_val"
                                          ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                                          : juce::AudioProcessorParameter::genericParameter;
        EXPECT_EQ (p.getCategory(), expectedCategory);
    }
}
} // namespace

TEST (ParameterLayout, Vst3BuildHas38ParametersInOrder)
{
    // The wrapper type is read when the processor is constructed. It is set just before
    // construction and reset right after, so processors built later start undefined again.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    checkLayout (processor, false);
    EXPECT_EQ (testView (processor).getParameterIds().size(), 38);
}

TEST (ParameterLayout, AaxBuildAddsGainReductionMeterBeforePunch)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (processor.getWrapperTypeText(), "AAX");
    checkLayout (processor, true);
    // Index 35 falls after BIAS and before Punch, which is the table's order.
    EXPECT_EQ (testView (processor).getParameterIds()[35], "vk_q718_gainreduction_val");
}

TEST (ParameterLayout, SkewsOfThresholdAndFaders)
{
    PluginProcessor processor;
    auto& threshold = *dynamic_cast<juce::AudioParameterFloat*> (processor.getValueTreeState().getParameter ("vk_q718_comp_threshold_sldr"));
    // Threshold has a plain, one-sided skew of 1.1 over -50..0.
    EXPECT_FLOAT_EQ (threshold.range.skew, 1.1f);
    EXPECT_FALSE (threshold.range.symmetricSkew);

    for (auto* id : { "vk_q718_mainoutl_sldr", "vk_q718_mainoutr_sldr" })
    {
        // Both faders share a -12..12 range skewed symmetrically about its middle.
        auto& fader = *dynamic_cast<juce::AudioParameterFloat*> (processor.getValueTreeState().getParameter (id));
        EXPECT_FLOAT_EQ (fader.range.skew, 0.7f);
        EXPECT_TRUE (fader.range.symmetricSkew);
        // Symmetric skew puts 0 dB in the middle of the travel.
        EXPECT_NEAR (fader.range.convertTo0to1 (0.0f), 0.5f, 1e-6f);
    }
}
