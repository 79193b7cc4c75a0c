/*
 * Defines the named strings the header declares: parameter identifiers, extra-property keys, the
 * state and extra-entry tag names, the preset file extension and the theme option values. Each is
 * a namespace-scope object built during static initialization in the order written here. Because
 * the order across files is unspecified, another file's static initializer that reads one of these
 * may find it not yet built. GlobalSettings matches stateType, extraChildType and presetExtension
 * against preset files. It treats width, height, fxSwitch and globalTheme as the keys that only
 * the Default preset decides.
 */
#include "core/Identifiers.h"

namespace ids
{
const juce::String infoDump ("vk_q718_infodump_btn");
const juce::String bypass ("vk_q718_bypass_btn");
const juce::String phaseFlip ("vk_q718_phaseflip_btn");
const juce::String compAttack ("vk_q718_comp_attack_sldr");
const juce::String compRelease ("vk_q718_comp_release_sldr");
const juce::String compOutput ("vk_q718_comp_output_sldr");
const juce::String compRatio ("vk_q718_comp_ratio_btn");
const juce::String compScHp ("vk_q718_comp_schp_btn");
const juce::String compActive ("vk_q718_comp_bypass_btn");
const juce::String compThreshold ("vk_q718_comp_threshold_sldr");
const juce::String oversampling ("vk_q718_os_btn");
const juce::String analog ("vk_q718_emu_savlatte_sldr");
const juce::String summing ("vk_q718_emu_x2x8_sldr");
const juce::String tla ("vk_q718_emu_lineamp_sldr");
const juce::String tlaMode ("vk_q718_emu_lineampmode_sldr");
const juce::String linkFaders ("vk_q718_linkout_btn");
const juce::String faderL ("vk_q718_mainoutl_sldr");
const juce::String faderR ("vk_q718_mainoutr_sldr");
const juce::String eqLowBandShape ("vk_q718_eq_peaklowshelf_sldr");
const juce::String eqHighBandShape ("vk_q718_eq_peakhighshelf_sldr");
const juce::String eqActive ("vk_q718_eq_actv_btn");
const juce::String eqMultiplier ("vk_q718_eq_gainx_sldr");
const juce::String hpf ("vk_q718_eq_hpf_sldr");
const juce::String lpf ("vk_q718_eq_lpf_sldr");
const juce::String eqLowFreq ("vk_q718_eq_lfreq_sldr");
const juce::String eqLowMidFreq ("vk_q718_eq_lmfreq_sldr");
const juce::String eqMidHighFreq ("vk_q718_eq_mhfreq_sldr");
const juce::String eqHighFreq ("vk_q718_eq_hfreq_sldr");
const juce::String eqLowGain ("vk_q718_eq_lgain_sldr");
const juce::String eqLowMidGain ("vk_q718_eq_lmgain_sldr");
const juce::String eqMidHighGain ("vk_q718_eq_mhgain_sldr");
const juce::String eqHighGain ("vk_q718_eq_hgain_sldr");
const juce::String eqTrim ("vk_q718_eq_outgain_sldr");
const juce::String input ("vk_q718_input_sldr");
const juce::String bias ("vk_q718_bias_sldr");
const juce::String gainReduction ("vk_q718_gainreduction_val");
const juce::String punch ("vk_q718_punch_sldr");
const juce::String widener ("vk_q718_widener_sldr");
const juce::String smooth ("vk_q690_boostengine_sldr");

const juce::String analogFilterType ("vk_q718_txemutype_sldr");
const juce::String analogFilterStep ("vk_q718_txemu_sldr");

const juce::String version ("vk_q718_version");
const juce::String presetIndex ("vk_q718_presetindex");
const juce::String redDotState ("vk_q718_reddotstate");
// saveDefaultSize stores the window size under these two keys and compares them as numbers, so
// "1000" and "1000.0" count as equal and the file is not rewritten.
const juce::String width ("vk_q718_width");
const juce::String height ("vk_q718_height");
const juce::String theme ("vk_q718_theme_btn");
const juce::String globalTheme ("vk_q718_globaltheme_opt");
const juce::String presetName ("vk_q718_presetname");
const juce::String fxSwitch ("vk_q718_fxswitch");
const juce::String meterLPos ("vk_q718_meterlpos_btn");
const juce::String meterRPos ("vk_q718_meterrpos_btn");
} // namespace ids

const juce::String productName ("Q718 HVX Tandrel");
// A parsed preset whose root tag differs from this text, ignoring case, is treated as holding no
// settings and is never written.
const juce::String stateType ("Q718");
const juce::String extraChildType ("EXTRA");
// isDefaultPresetPath compares a file name with "Default" plus this text ignoring case, so
// "default.q718preset" also counts as the default preset.
const juce::String presetExtension (".Q718Preset");
// Counted as code points of the UTF-8 text, after presetExtension exists.
const int presetExtensionLength = (int) juce::CharPointer_UTF8 (".Q718Preset").length();

namespace themes
{
const juce::String oldTheme ("oldtheme");
const juce::String newTheme ("newtheme");
const juce::String preset ("preset");
} // namespace themes
