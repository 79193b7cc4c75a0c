// The embedded pictures: every one decodes at its catalogued size, strips
// divide into whole cells, and the pictures that carry states or positions
// really differ from state to state.

#include "SkinTestSupport.h"
#include "editor/EmbeddedImages.h"

#include <gtest/gtest.h>

namespace
{
struct Picture
{
    const char* name;
    int width, height, cells;
};

// Cells 0 means the catalogue gives no cell layout for the picture.
const Picture catalogue[] = {
    { "_Q718_background_NEW_png", 1617, 1206, 1 }, { "_Q718_background_OLD_png", 1617, 1206, 1 },
    { "_METER_overlay_NEW_png", 1617, 1206, 1 }, { "_METER_overlay_OLD_png", 1617, 1206, 1 },
    { "METER_needle_IN_png", 278, 31725, 141 }, { "METER_needle_OUT_png", 278, 31725, 141 },
    { "GR_LED_png", 87, 174, 2 }, { "GR_DISPLAY_png", 132, 38, 1 },
    { "KNB_COMP_png", 174, 23124, 141 }, { "KNB_INPUT_png", 111, 15651, 141 }, { "KNB_DRIVE_png", 111, 15651, 141 },
    { "KNB_EQ_freq_png", 111, 777, 7 }, { "KNB_EQ_gain_png", 111, 1221, 11 }, { "KNB_SCRW_png", 90, 4760, 140 },
    { "FADER_png", 188, 194, 1 },
    { "FADER_val_0_png", 58, 114, 2 }, { "FADER_val_1_png", 58, 114, 2 }, { "FADER_val_3_png", 58, 114, 2 },
    { "FADER_val_6_png", 58, 114, 2 }, { "FADER_val_9_png", 58, 114, 2 }, { "FADER_val_12_png", 58, 114, 2 },
    { "FADER_val_30_png", 58, 114, 2 }, { "FADER_val_60_png", 58, 114, 2 },
    { "BTN_toggle_switch_CH_png", 94, 334, 2 }, { "BTN_toggle_switch_EQ_L_png", 94, 308, 2 },
    { "BTN_toggle_switch_EQ_H_png", 94, 308, 2 }, { "BTN_toggle_switch_EQ_X_png", 120, 471, 3 },
    { "KNB_COLOR_analog_png", 205, 526, 2 }, { "KNB_COLOR_lineamp_png", 205, 526, 2 },
    { "ICON_AMP_MOD_png", 76, 114, 3 }, { "KNB_toggle_switch_png", 94, 244, 2 }, { "KNB_COLOR_png", 187, 406, 2 },
    { "ICON_05_os_type_png", 77, 114, 3 }, { "ICON_EQComp_Pos_png", 100, 76, 2 }, { "KNB_Punch_png", 58, 152, 4 },
    { "BTN_filter_HI_5K_png", 95, 168, 2 }, { "BTN_filter_HI_10K_png", 95, 168, 2 }, { "BTN_filter_HI_15K_png", 95, 200, 2 },
    { "BTN_filter_HI_20K_png", 95, 200, 2 }, { "BTN_filter_LO_20_png", 95, 168, 2 }, { "BTN_filter_LO_40_png", 95, 168, 2 },
    { "BTN_filter_LO_70_png", 95, 200, 2 }, { "BTN_filter_LO_90_png", 95, 200, 2 }, { "BTN_filter_HI_800_png", 95, 168, 2 },
    { "BTN_filter_HI_3K_png", 95, 168, 2 }, { "BTN_filter_HI_8K_png", 95, 200, 2 }, { "BTN_filter_LO_50_png", 95, 168, 2 },
    { "BTN_filter_LO_80_png", 95, 200, 2 }, { "BTN_filter_LO_120_png", 95, 200, 2 },
    { "BTN_push_IN_png", 82, 192, 2 }, { "BTN_push_SC_png", 82, 192, 2 }, { "BTN_push_RATIO_png", 82, 192, 2 },
    { "ICON_01_bypass_png", 60, 76, 2 }, { "ICON_02_phase_png", 58, 76, 2 }, { "ICON_03_delta_png", 58, 76, 2 },
    { "ICON_04_os_png", 60, 76, 2 }, { "ICON_06_save_png", 70, 76, 2 }, { "ICON_10_save_as_png", 70, 76, 2 },
    { "ICON_07_arrow_LEFT_png", 22, 76, 2 }, { "ICON_09_arrow_RIGHT_png", 22, 76, 2 }, { "ICON_07_MOD_png", 65, 76, 2 },
    { "ICON_20_WIDENER_png", 58, 76, 2 }, { "ICON_29_theme_png", 96, 76, 2 }, { "ICON_11_state_switch_png", 96, 76, 2 },
    { "ICON_12_state_copy_png", 64, 152, 4 }, { "ICON_13_menu_png", 62, 76, 2 }, { "ICON_Close_BTN_png", 58, 76, 2 },
    { "ICON_21_smoothing_png", 48, 76, 2 }, { "ICON_Punch_png", 60, 76, 2 }, { "S_button_png", 50, 48, 2 },
    { "BTN_lock_LR_png", 49, 60, 2 }, { "BTN_METER_POS_png", 80, 66, 2 }, { "BTN_meter_mode_png", 58, 76, 2 },
    { "ICN_bell_png", 35, 74, 2 }, { "ICN_shelf_LO_png", 38, 62, 2 }, { "ICN_shelf_HI_png", 37, 62, 2 },
    { "ICN_dog1_png", 70, 150, 2 }, { "ICN_dog2_png", 77, 148, 2 }, { "ICN_ampON_png", 60, 114, 2 },
    { "ICN_ampOFF_png", 68, 114, 2 }, { "ICN_ch2_png", 56, 90, 2 }, { "ICN_ch8_png", 56, 90, 2 },
    { "ICN_flash_savDog_png", 70, 75, 1 }, { "ICN_flash_lattedog_png", 77, 77, 1 }, { "ICN_flash_ampON_png", 60, 57, 1 },
    { "ICN_flash_ampOFF_png", 68, 57, 1 }, { "ICN_flash_x2_png", 56, 45, 1 }, { "ICN_flash_x8_png", 56, 45, 1 },
    { "logo_png", 512, 512, 1 },
    { "BTN_filter_HI_12_5K_png", 95, 168, 2 }, { "BTN_filter_LO_125_png", 95, 200, 2 }, { "S_button_DRK_png", 50, 48, 2 },
    { "ICON_15_TLA_png", 69, 114, 3 }, { "ICON_03_dual_mono_png", 54, 18, 0 }, { "LED_GR_png", 68, 2040, 0 },
};

juce::Image named (const char* name) { return EmbeddedImages::getNamed (name); }
} // namespace

TEST (EmbeddedArtwork, EveryPictureDecodesAtItsCataloguedSize)
{
    EXPECT_EQ (BinaryData::namedResourceListSize, (int) std::size (catalogue));
    for (const auto& p : catalogue)
    {
        SCOPED_TRACE (p.name);
        const auto image = named (p.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
        if (p.cells > 0)
        {
            EXPECT_EQ (image.getHeight() % p.cells, 0) << "a strip must divide into whole cells";
        }
    }
}

TEST (EmbeddedArtwork, DecodedPicturesAreSharedThroughTheCache)
{
    const auto a = named ("KNB_COMP_png"), b = Q718_IMAGE (KNB_COMP_png);
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
    // Cells are windows on the strip's pixels, not copies.
    const auto cells = EmbeddedImages::cutCells (a, 141);
    ASSERT_EQ (cells.size(), 141);
    EXPECT_EQ (cells[140].getBounds(), juce::Rectangle<int> (0, 0, 174, 164));
    const juce::Image::BitmapData whole (a, juce::Image::BitmapData::readOnly), cell (cells[140], juce::Image::BitmapData::readOnly);
    EXPECT_EQ (whole.getLinePointer (140 * 164), cell.data);
}

TEST (EmbeddedArtwork, ThemesShareTheLayoutButDiffer)
{
    const auto newBg = named ("_Q718_background_NEW_png"), oldBg = named ("_Q718_background_OLD_png");
    EXPECT_EQ (newBg.getBounds(), oldBg.getBounds());
    EXPECT_EQ (named ("_METER_overlay_NEW_png").getBounds(), newBg.getBounds());
    EXPECT_GT (skintest::difference (newBg, oldBg, newBg.getBounds()), 20.0);
    // The backgrounds are opaque; the overlays leave the controls visible.
    EXPECT_FALSE (skintest::isBlank (newBg, { 0, 0, 4, 4 }));
    for (auto overlay : { "_METER_overlay_NEW_png", "_METER_overlay_OLD_png" })
    {
        SCOPED_TRACE (overlay);
        const auto o = named (overlay);
        EXPECT_TRUE (skintest::isBlank (o, { 944, 944, 165, 192 })) << "compressor buttons";
        EXPECT_TRUE (skintest::isBlank (o, { 1183, 472, 378, 711 })) << "faders";
        EXPECT_TRUE (skintest::isBlank (o, { 114 + 14, 198 + 180, 40, 18 })) << "left meter's input number";
        EXPECT_FALSE (skintest::isBlank (o, { 114 - 8, 198, 6, 225 })) << "meter bezel";
    }
}

TEST (EmbeddedArtwork, LitStatesAreBrighterThanUnlitOnes)
{
    // The lit half of every lamp, key and scale label must stand out.
    for (auto name : { "BTN_push_IN_png", "BTN_push_SC_png", "BTN_push_RATIO_png", "BTN_filter_HI_5K_png",
                       "BTN_filter_HI_20K_png", "BTN_filter_LO_20_png", "BTN_filter_LO_90_png", "GR_LED_png",
                       "ICON_01_bypass_png", "ICON_04_os_png", "ICON_21_smoothing_png", "BTN_lock_LR_png",
                       "BTN_METER_POS_png", "FADER_val_0_png", "FADER_val_12_png", "ICN_bell_png", "ICN_ch2_png" })
    {
        SCOPED_TRACE (name);
        const auto image = named (name);
        const auto cells = EmbeddedImages::cutCells (image, 2);
        const auto off = skintest::brightness (cells[0], cells[0].getBounds());
        const auto on = skintest::brightness (cells[1], cells[1].getBounds());
        EXPECT_GT (on, off * 1.15f + 0.01f);
    }
}

TEST (EmbeddedArtwork, EveryFilmstripFrameShowsItsOwnPosition)
{
    struct Strip { const char* name; int frames; };
    for (auto s : { Strip { "KNB_COMP_png", 141 }, Strip { "KNB_INPUT_png", 141 }, Strip { "KNB_DRIVE_png", 141 },
                    Strip { "KNB_EQ_freq_png", 7 }, Strip { "KNB_EQ_gain_png", 11 }, Strip { "KNB_SCRW_png", 140 },
                    Strip { "METER_needle_IN_png", 141 }, Strip { "METER_needle_OUT_png", 141 },
                    Strip { "BTN_toggle_switch_CH_png", 2 }, Strip { "BTN_toggle_switch_EQ_X_png", 3 },
                    Strip { "KNB_COLOR_analog_png", 2 }, Strip { "ICON_AMP_MOD_png", 3 } })
    {
        SCOPED_TRACE (s.name);
        const auto frames = EmbeddedImages::cutCells (named (s.name), s.frames);
        for (int i = 1; i < s.frames; ++i)
            EXPECT_GT (skintest::difference (frames[i - 1], frames[i], frames[i].getBounds()), 0.01) << "frames " << i - 1 << " and " << i;
        EXPECT_GT (skintest::difference (frames[0], frames[s.frames - 1], frames[0].getBounds()), 0.3);
    }
}
