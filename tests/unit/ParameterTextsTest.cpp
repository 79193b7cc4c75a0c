/*
 * Tests how parameters turn plain values into display text and typed text back into values,
 * through the framework's getText and getValueForText on the processor's value tree state. textFor
 * and valueFor convert between plain units and the normalised 0..1 values those calls use, so each
 * case can be written in the units of the layout table. The band gain texts depend on the "EQ
 * Mult." setting, which is changed either through the test view's factor setter or through the
 * multiplier parameter itself. The texts must follow either change at once. Other cases cover
 * unreadable input, out-of-range numbers, round trips of every step and the absence of negative
 * zero.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

namespace
{
// Parameter ID, plain value, and the text that value shows or is read from.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

// Looks a parameter up by ID in the value tree state and reports an unknown ID.
juce::RangedAudioParameter& parameter (PluginProcessor& p, const char* id)
{
    auto* param = p.getValueTreeState().getParameter (id);
    EXPECT_NE (param, nullptr) << id;
    return *param;
}

// Plain value to text: normalise first, then allow up to 1024 characters so no text is cut short.
juce::String textFor (PluginProcessor& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    return param.getText (param.convertTo0to1 (value), 1024);
}

// Text to plain value. getValueForText returns a normalised value, which is mapped back to plain
// units so results compare directly with the table's numbers.
float valueFor (PluginProcessor& p, const char* id, const juce::String& text)
{
    auto& param = parameter (p, id);
    return param.convertFrom0to1 (param.getValueForText (text));
}
} // namespace

TEST (ParameterTexts, ValueToText)
{
    PluginProcessor processor;

    // InfoDump shows a single space for both values. The EQ Mult. texts 0.25, 0.50 and 1.00 are
    // the factors applied to the band gains in the next test. HPF shows one decimal at steps 1 and
    // 2 but none at steps 3 and 4.
    const TextCase cases[] = {
        { "vk_q718_infodump_btn", 0, " " },
        { "vk_q718_infodump_btn", 1, " " },
        { "vk_q718_bypass_btn", 0, "OFF" },
        { "vk_q718_bypass_btn", 1, "ON" },
        { "vk_q718_comp_attack_sldr", -10, "-10.00" },
        { "vk_q718_comp_attack_sldr", 2.5f, "2.50" },
        { "vk_q718_comp_release_sldr", 0, "0.00" },
        { "vk_q718_comp_output_sldr", 6, "6.00 dB" },
        { "vk_q718_comp_ratio_btn", 0, "A" },
        { "vk_q718_comp_ratio_btn", 1, "B" },
        { "vk_q718_comp_threshold_sldr", -20.5f, "-20.50" },
        { "vk_q718_emu_savlatte_sldr", 1, "Solvane" },
        { "vk_q718_emu_savlatte_sldr", 0, "Brisko" },
        { "vk_q718_emu_x2x8_sldr", 1, "2 Ch" },
        { "vk_q718_emu_x2x8_sldr", 0, "8 Ch" },
        { "vk_q718_emu_lineamp_sldr", 1, "ON" },
        { "vk_q718_emu_lineampmode_sldr", 1, "MOD2" },
        { "vk_q718_emu_lineampmode_sldr", 0, "MOD1" },
        { "vk_q718_mainoutl_sldr", -12, "-12.00 dB" },
        { "vk_q718_mainoutr_sldr", 12, "12.00 dB" },
        { "vk_q718_eq_peaklowshelf_sldr", 1, "Peak" },
        { "vk_q718_eq_peaklowshelf_sldr", 0, "Lowshelf" },
        { "vk_q718_eq_peakhighshelf_sldr", 0, "Highshelf" },
        { "vk_q718_eq_gainx_sldr", 0, "0.25" },
        { "vk_q718_eq_gainx_sldr", 1, "0.50" },
        { "vk_q718_eq_gainx_sldr", 2, "1.00" },
        { "vk_q718_eq_hpf_sldr", 0, "OFF" },
        { "vk_q718_eq_hpf_sldr", 1, "20.0" },
        { "vk_q718_eq_hpf_sldr", 2, "40.0" },
        { "vk_q718_eq_hpf_sldr", 3, "70" },
        { "vk_q718_eq_hpf_sldr", 4, "90" },
        { "vk_q718_eq_lpf_sldr", 0, "5K" },
        { "vk_q718_eq_lpf_sldr", 1, "10K" },
        { "vk_q718_eq_lpf_sldr", 2, "15K" },
        { "vk_q718_eq_lpf_sldr", 3, "20K" },
        { "vk_q718_eq_lpf_sldr", 4, "OFF" },
        { "vk_q718_eq_lfreq_sldr", 0, "30" },
        { "vk_q718_eq_lfreq_sldr", 3, "100" },
        { "vk_q718_eq_lmfreq_sldr", 0, "75" },
        { "vk_q718_eq_mhfreq_sldr", 6, "12500" },
        { "vk_q718_eq_hfreq_sldr", 6, "20000" },
        { "vk_q718_eq_outgain_sldr", -0.001f, "0.00 dB" },
        { "vk_q718_input_sldr", 0, "0.00 dB" },
        { "vk_q718_bias_sldr", -36, "-36.00 dB" },
        { "vk_q718_punch_sldr", 2, "2" },
        { "vk_q718_widener_sldr", 1, "ON" },
        { "vk_q690_boostengine_sldr", 0, "OFF" },
    };

    for (const auto& c : cases)
    {
        // The trace names both ID and value, since several cases share an ID.
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        EXPECT_EQ (textFor (processor, c.id, c.value), juce::String (c.text));
    }
}

TEST (ParameterTexts, BandGainFollowsTheMultiplierFactor)
{
    PluginProcessor processor;

    // A factor and the eleven texts of gain steps -5..5.
    struct FactorCase
    {
        float factor;
        const char* texts[11];
    };

    // Each row scales the factor-1 row. At 0.25, step 5 shows 12 × 0.25 = 3.00 and step -4 shows
    // -9 × 0.25 = -2.25. The steps are uneven: 3 dB apart at the ends, 2 dB in the middle.
    const FactorCase cases[] = {
        { 1.0f, { "-12.00", "-9.00", "-6.00", "-4.00", "-2.00", "0.00", "2.00", "4.00", "6.00", "9.00", "12.00" } },
        { 0.5f, { "-6.00", "-4.50", "-3.00", "-2.00", "-1.00", "0.00", "1.00", "2.00", "3.00", "4.50", "6.00" } },
        { 0.25f, { "-3.00", "-2.25", "-1.50", "-1.00", "-0.50", "0.00", "0.50", "1.00", "1.50", "2.25", "3.00" } },
    };

    for (const auto& c : cases)
    {
        // The factor is set directly, without going through the EQ Mult. parameter, and all four
        // band gains must follow it.
        testView (processor).setEqMultiplierFactor (c.factor);
        for (auto* id : { "vk_q718_eq_lgain_sldr", "vk_q718_eq_lmgain_sldr", "vk_q718_eq_mhgain_sldr", "vk_q718_eq_hgain_sldr" })
            for (int step = -5; step <= 5; ++step)
            {
                SCOPED_TRACE (juce::String (id) + " factor " + juce::String (c.factor) + " step " + juce::String (step));
                // texts[step + 5] maps step -5 to index 0 and step 5 to index 10.
                EXPECT_EQ (textFor (processor, id, (float) step), juce::String (c.texts[step + 5]));
            }
    }
}

TEST (ParameterTexts, TextToValue)
{
    PluginProcessor processor;

    // Texts that match none of a parameter's shown texts: the number reading.
    const TextCase cases[] = {
        { "vk_q718_comp_output_sldr", 6, "6 dB" },
        { "vk_q718_comp_output_sldr", -3.5f, "  -3.5" },
        { "vk_q718_comp_threshold_sldr", -20, "20" },
        { "vk_q718_comp_threshold_sldr", -12, "-12" },
        { "vk_q718_input_sldr", 0, "loud" },
        { "vk_q718_bypass_btn", 0, "maybe" },
        { "vk_q718_bypass_btn", 1, "1" },
        { "vk_q718_eq_lpf_sldr", 2, "2" },
        // The framework snaps to the step and limits to the range after reading.
        { "vk_q718_eq_lfreq_sldr", 6, "1000" },
        { "vk_q718_eq_hpf_sldr", 4, "25" },
        { "vk_q718_mainoutl_sldr", -12, "-40" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from '" + c.text + "'");
        // The 1e-4 tolerance absorbs rounding in the normalise round trip. Threshold reads an
        // unsigned number as negative, so "20" gives -20. Text with no number reads as 0, which
        // lies inside both ranges used here.
        EXPECT_NEAR (valueFor (processor, c.id, c.text), c.value, 1e-4f);
    }
}

// A host's text entry sends what the plug-in shows: a typed text equal to a
// shown one, or a number equal to the number a shown text starts with,
// selects that value.
TEST (ParameterTexts, TypedShownTextsSelectTheirValue)
{
    PluginProcessor processor;

    // The typed text, and the text that the value it selects must show.
    struct TypedCase
    {
        const char* id;
        const char* typed;
        const char* shows;
    };

    // Matching ignores case and surrounding spaces, as with " on " and "BRISKO". A bare number
    // selects the shown text it begins: "15" selects 15K, "2" selects 2 Ch, and "20" selects 20.0.
    // Threshold again reads "12" as -12.
    const TypedCase cases[] = {
        { "vk_q718_bypass_btn", "ON", "ON" },
        { "vk_q718_bypass_btn", " on ", "ON" },
        { "vk_q718_bypass_btn", "Off", "OFF" },
        { "vk_q718_comp_schp_btn", "ON", "ON" },
        { "vk_q718_os_btn", "OFF", "OFF" },
        { "vk_q718_comp_ratio_btn", "B", "B" },
        { "vk_q718_comp_ratio_btn", "a", "A" },
        { "vk_q718_emu_savlatte_sldr", "Solvane", "Solvane" },
        { "vk_q718_emu_savlatte_sldr", "BRISKO", "Brisko" },
        { "vk_q718_emu_x2x8_sldr", "8 ch", "8 Ch" },
        { "vk_q718_emu_x2x8_sldr", "2", "2 Ch" },
        { "vk_q718_emu_lineampmode_sldr", "mod1", "MOD1" },
        { "vk_q718_eq_peaklowshelf_sldr", "lowshelf", "Lowshelf" },
        { "vk_q718_eq_peakhighshelf_sldr", "Peak", "Peak" },
        { "vk_q718_eq_hpf_sldr", "20.0", "20.0" },
        { "vk_q718_eq_hpf_sldr", "20", "20.0" },
        { "vk_q718_eq_hpf_sldr", "40", "40.0" },
        { "vk_q718_eq_hpf_sldr", "70 Hz", "70" },
        { "vk_q718_eq_hpf_sldr", "off", "OFF" },
        { "vk_q718_eq_lpf_sldr", "10k", "10K" },
        { "vk_q718_eq_lpf_sldr", "15", "15K" },
        { "vk_q718_eq_lpf_sldr", "OFF", "OFF" },
        { "vk_q718_eq_lfreq_sldr", "100", "100" },
        { "vk_q718_eq_lfreq_sldr", "400 Hz", "400" },
        { "vk_q718_eq_lmfreq_sldr", "240", "240" },
        { "vk_q718_eq_mhfreq_sldr", "12500", "12500" },
        { "vk_q718_eq_hfreq_sldr", "7000", "7000" },
        { "vk_q718_eq_gainx_sldr", "0.5", "0.50" },
        { "vk_q718_eq_gainx_sldr", "1", "1.00" },
        { "vk_q718_eq_lgain_sldr", "6", "6.00" },
        { "vk_q718_eq_lmgain_sldr", "-9", "-9.00" },
        { "vk_q718_eq_mhgain_sldr", "12.00", "12.00" },
        { "vk_q718_eq_hgain_sldr", "2", "2.00" },
        { "vk_q718_punch_sldr", "3", "3" },
        { "vk_q718_widener_sldr", "off", "OFF" },
        { "vk_q690_boostengine_sldr", "On", "ON" },
        { "vk_q718_comp_threshold_sldr", "12", "-12.00" },
        { "vk_q718_comp_output_sldr", "6 dB", "6.00 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed '" + c.typed + "'");
        // Types the text, reads the value, then renders that value again. The check is therefore
        // on what a host would display after entry, not on the raw number.
        EXPECT_EQ (textFor (processor, c.id, valueFor (processor, c.id, c.typed)), juce::String (c.shows));
    }
}

// Every step of every stepped parameter reads back from its own text, at
// every "EQ Mult." factor the band gain texts can show.
TEST (ParameterTexts, EveryStepRoundTripsThroughItsText)
{
    PluginProcessor processor;
    // The multiplier is changed through its own parameter, so band gain texts are tested at each
    // of its three steps.
    auto& multiplier = parameter (processor, "vk_q718_eq_gainx_sldr");

    for (float multiplierStep : { 0.0f, 1.0f, 2.0f })
    {
        // setValueNotifyingHost takes a normalised value, hence the conversion from the plain
        // step.
        multiplier.setValueNotifyingHost (multiplier.convertTo0to1 (multiplierStep));

        // Walks the processor's own parameter table, so every stepped entry is covered without
        // listing IDs here.
        for (const auto& row : params::parameterTable)
        {
            // "InfoDump" shows one blank text for every value.
            if (row.exposure != params::Exposure::everyBuild || ! row.isStepped() || row.text.rule == params::ValueText::blank)
                continue;

            auto& param = parameter (processor, row.id->toRawUTF8());
            const auto& range = param.getNormalisableRange();

            // Stepping by 1 from the range start relies on stepped parameters having an interval
            // of 1, which every stepped row of the layout table has.
            for (auto step = range.start; step <= range.end; step += 1.0f)
            {
                const auto text = param.getText (param.convertTo0to1 (step), 1024);
                SCOPED_TRACE (*row.id + " step " + juce::String (step) + " '" + text + "' at EQ Mult. " + juce::String (multiplierStep));
                // Exact equality is used: steps are whole numbers, so the round trip through the
                // text must land on the same float.
                EXPECT_EQ (param.convertFrom0to1 (param.getValueForText (text)), step);
            }
        }
    }
}

// The band gain texts follow "EQ Mult." as soon as it changes, with no audio
// block run, also after a preparation.
TEST (ParameterTexts, BandGainTextFollowsTheMultiplierWithoutABlock)
{
    // Runs once on a fresh processor and once after prepareToPlay. The texts therefore cannot
    // depend on state set only during preparation or only by audio blocks.
    for (bool prepare : { false, true })
    {
        SCOPED_TRACE (prepare ? "prepared" : "not prepared");
        PluginProcessor processor;

        if (prepare)
            processor.prepareToPlay (48000.0, 256);

        auto& multiplier = parameter (processor, "vk_q718_eq_gainx_sldr");
        // The default EQ Mult. is step 2, factor 1, so step 5 shows 12.00.
        EXPECT_EQ (textFor (processor, "vk_q718_eq_lgain_sldr", 5.0f), "12.00");

        multiplier.setValueNotifyingHost (multiplier.convertTo0to1 (0.0f));
        // Step 0 is factor 0.25: 12 × 0.25 = 3.00 and -9 × 0.25 = -2.25.
        EXPECT_EQ (textFor (processor, "vk_q718_eq_lgain_sldr", 5.0f), "3.00");
        EXPECT_EQ (textFor (processor, "vk_q718_eq_hgain_sldr", -4.0f), "-2.25");

        multiplier.setValueNotifyingHost (multiplier.convertTo0to1 (1.0f));
        // Step 1 is factor 0.5: 12 × 0.5 = 6.00.
        EXPECT_EQ (textFor (processor, "vk_q718_eq_lmgain_sldr", 5.0f), "6.00");
    }
}

TEST (ParameterTexts, NegativeZeroIsNeverShown)
{
    PluginProcessor processor;

    // Continuous parameters whose ranges reach zero. Values just below zero round to 0.00 and must
    // not keep the minus sign.
    for (auto* id : { "vk_q718_comp_output_sldr", "vk_q718_comp_attack_sldr", "vk_q718_comp_threshold_sldr",
                      "vk_q718_mainoutl_sldr", "vk_q718_eq_outgain_sldr", "vk_q718_input_sldr", "vk_q718_bias_sldr" })
        for (float v : { -0.0f, -0.001f, -0.004f })
        {
            auto& param = parameter (processor, id);
            // The raw text function, unsnapped: hosts may call it with any value.
            const auto text = param.getText (param.convertTo0to1 (juce::jlimit (param.getNormalisableRange().start, param.getNormalisableRange().end, v)), 1024);
            EXPECT_FALSE (text.startsWith ("-0.00")) << id << " shows " << text;
        }

    // A factor of -0.0 makes the 0 dB step compute as 0 × -0.0 = -0.0, which must still show 0.00.
    testView (processor).setEqMultiplierFactor (-0.0f);
    EXPECT_EQ (textFor (processor, "vk_q718_eq_lgain_sldr", 0.0f), "0.00");
}
