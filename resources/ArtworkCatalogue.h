#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// Every picture of the editor: file name, size in pixels and number of equal
// vertical cells (cell 0 at the top). This is the one list of them: the
// artwork generator (tools/artwork) draws exactly these and refuses to run
// when a painter disagrees with its row, the build embeds them
// (resources/Resources.cmake reads the file names from the rows below, one
// row per line), the skins take their frame counts from it and the artwork
// test checks the embedded pictures against it. The resource name of a
// picture is its file name with each "." turned into "_".
namespace artwork
{
struct Picture
{
    const char* fileName;
    int width, height, cells;
};

inline constexpr Picture catalogue[] = {
    { "BTN_METER_POS.png", 80, 66, 2 },
    { "BTN_filter_HI_10K.png", 95, 168, 2 },
    { "BTN_filter_HI_12.5K.png", 95, 168, 2 },
    { "BTN_filter_HI_15K.png", 95, 200, 2 },
    { "BTN_filter_HI_20K.png", 95, 200, 2 },
    { "BTN_filter_HI_3K.png", 95, 168, 2 },
    { "BTN_filter_HI_5K.png", 95, 168, 2 },
    { "BTN_filter_HI_800.png", 95, 168, 2 },
    { "BTN_filter_HI_8K.png", 95, 200, 2 },
    { "BTN_filter_LO_120.png", 95, 200, 2 },
    { "BTN_filter_LO_125.png", 95, 200, 2 },
    { "BTN_filter_LO_20.png", 95, 168, 2 },
    { "BTN_filter_LO_40.png", 95, 168, 2 },
    { "BTN_filter_LO_50.png", 95, 168, 2 },
    { "BTN_filter_LO_70.png", 95, 200, 2 },
    { "BTN_filter_LO_80.png", 95, 200, 2 },
    { "BTN_filter_LO_90.png", 95, 200, 2 },
    { "BTN_lock_LR.png", 49, 60, 2 },
    { "BTN_meter_mode.png", 58, 76, 2 },
    { "BTN_push_IN.png", 82, 192, 2 },
    { "BTN_push_RATIO.png", 82, 192, 2 },
    { "BTN_push_SC.png", 82, 192, 2 },
    { "BTN_toggle_switch_CH.png", 94, 334, 2 },
    { "BTN_toggle_switch_EQ_H.png", 94, 308, 2 },
    { "BTN_toggle_switch_EQ_L.png", 94, 308, 2 },
    { "BTN_toggle_switch_EQ_X.png", 120, 471, 3 },
    { "FADER.png", 188, 194, 1 },
    { "FADER_val_0.png", 58, 114, 2 },
    { "FADER_val_1.png", 58, 114, 2 },
    { "FADER_val_12.png", 58, 114, 2 },
    { "FADER_val_3.png", 58, 114, 2 },
    { "FADER_val_30.png", 58, 114, 2 },
    { "FADER_val_6.png", 58, 114, 2 },
    { "FADER_val_60.png", 58, 114, 2 },
    { "FADER_val_9.png", 58, 114, 2 },
    { "GR_DISPLAY.png", 132, 38, 1 },
    { "GR_LED.png", 87, 174, 2 },
    { "ICN_ampOFF.png", 68, 114, 2 },
    { "ICN_ampON.png", 60, 114, 2 },
    { "ICN_bell.png", 35, 74, 2 },
    { "ICN_ch2.png", 56, 90, 2 },
    { "ICN_ch8.png", 56, 90, 2 },
    { "ICN_dog1.png", 70, 150, 2 },
    { "ICN_dog2.png", 77, 148, 2 },
    { "ICN_flash_ampOFF.png", 68, 57, 1 },
    { "ICN_flash_ampON.png", 60, 57, 1 },
    { "ICN_flash_lattedog.png", 77, 77, 1 },
    { "ICN_flash_savDog.png", 70, 75, 1 },
    { "ICN_flash_x2.png", 56, 45, 1 },
    { "ICN_flash_x8.png", 56, 45, 1 },
    { "ICN_shelf_HI.png", 37, 62, 2 },
    { "ICN_shelf_LO.png", 38, 62, 2 },
    { "ICON_01_bypass.png", 60, 76, 2 },
    { "ICON_02_phase.png", 58, 76, 2 },
    { "ICON_03_delta.png", 58, 76, 2 },
    { "ICON_03_dual_mono.png", 54, 18, 1 },
    { "ICON_04_os.png", 60, 76, 2 },
    { "ICON_05_os_type.png", 77, 114, 3 },
    { "ICON_06_save.png", 70, 76, 2 },
    { "ICON_07_MOD.png", 65, 76, 2 },
    { "ICON_07_arrow_LEFT.png", 22, 76, 2 },
    { "ICON_09_arrow_RIGHT.png", 22, 76, 2 },
    { "ICON_10_save_as.png", 70, 76, 2 },
    { "ICON_11_state_switch.png", 96, 76, 2 },
    { "ICON_12_state_copy.png", 64, 152, 4 },
    { "ICON_13_menu.png", 62, 76, 2 },
    { "ICON_15_TLA.png", 69, 114, 3 },
    { "ICON_20_WIDENER.png", 58, 76, 2 },
    { "ICON_21_smoothing.png", 48, 76, 2 },
    { "ICON_29_theme.png", 96, 76, 2 },
    { "ICON_AMP_MOD.png", 76, 114, 3 },
    { "ICON_Close_BTN.png", 58, 76, 2 },
    { "ICON_EQComp_Pos.png", 100, 76, 2 },
    { "ICON_Punch.png", 60, 76, 2 },
    { "KNB_COLOR.png", 187, 406, 2 },
    { "KNB_COLOR_analog.png", 205, 526, 2 },
    { "KNB_COLOR_lineamp.png", 205, 526, 2 },
    { "KNB_COMP.png", 174, 23124, 141 },
    { "KNB_DRIVE.png", 111, 15651, 141 },
    { "KNB_EQ_freq.png", 111, 777, 7 },
    { "KNB_EQ_gain.png", 111, 1221, 11 },
    { "KNB_INPUT.png", 111, 15651, 141 },
    { "KNB_Punch.png", 58, 152, 4 },
    { "KNB_SCRW.png", 90, 4760, 140 },
    { "KNB_toggle_switch.png", 94, 244, 2 },
    { "LED_GR.png", 68, 2040, 30 },
    { "METER_needle_IN.png", 278, 31725, 141 },
    { "METER_needle_OUT.png", 278, 31725, 141 },
    { "S_button.png", 50, 48, 2 },
    { "S_button_DRK.png", 50, 48, 2 },
    { "_METER_overlay_NEW.png", 1617, 1206, 1 },
    { "_METER_overlay_OLD.png", 1617, 1206, 1 },
    { "_Q718_background_NEW.png", 1617, 1206, 1 },
    { "_Q718_background_OLD.png", 1617, 1206, 1 },
    { "logo.png", 512, 512, 1 },
};

inline constexpr std::size_t pictureCount = std::size (catalogue);

// Whether a resource name ("KNB_COMP_png") names a file ("KNB_COMP.png").
constexpr bool isResourceOf (std::string_view resourceName, std::string_view fileName)
{
    if (resourceName.size() != fileName.size())
        return false;

    for (std::size_t i = 0; i < fileName.size(); ++i)
        if (resourceName[i] != (fileName[i] == '.' ? '_' : fileName[i]))
            return false;

    return true;
}

// The catalogue row of a picture by resource name, or nullptr.
constexpr const Picture* find (std::string_view resourceName)
{
    for (const auto& picture : catalogue)
        if (isResourceOf (resourceName, picture.fileName))
            return &picture;

    return nullptr;
}

// The cells of a picture by resource name; 1 for a name not in the list.
constexpr int cellsOf (std::string_view resourceName)
{
    const auto* picture = find (resourceName);
    return picture != nullptr ? picture->cells : 1;
}
} // namespace artwork
