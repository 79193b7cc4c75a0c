// The embedded pictures: every one decodes at its catalogued size, strips
// divide into whole cells, and the pictures that carry states or positions
// really differ from state to state.

#include "SkinTestSupport.h"
#include "editor/EmbeddedImages.h"
#include "resources/ArtworkCatalogue.h"

#include <gtest/gtest.h>

namespace
{
// Pictures are looked up by resource name, which is the file name with dots replaced by
// underscores, as built at the catalogue loop below (KNB_COMP.png becomes KNB_COMP_png).
juce::Image named (const char* name) { return EmbeddedImages::getNamed (name); }
} // namespace

TEST (EmbeddedArtwork, EveryPictureDecodesAtItsCataloguedSize)
{
    // Exactly the catalogue's pictures are embedded, each under its own name.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) artwork::pictureCount);
    // Every embedded name must be one the catalogue knows; the count check above rules out extra
    // or missing pictures.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_NE (artwork::find (BinaryData::namedResourceList[i]), nullptr) << BinaryData::namedResourceList[i];

    for (const auto& p : artwork::catalogue)
    {
        SCOPED_TRACE (p.fileName);
        const auto image = named (juce::String (p.fileName).replaceCharacter ('.', '_').toRawUTF8());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
        // Cells are stacked vertically in a strip, so its height must be a whole multiple of its
        // cell count.
        EXPECT_EQ (image.getHeight() % p.cells, 0) << "a strip must divide into whole cells";
    }
}

TEST (EmbeddedArtwork, DecodedPicturesAreSharedThroughTheCache)
{
    // The named lookup and the macro must give the same pixel data, which shows that both share
    // one cached decode.
    const auto a = named ("KNB_COMP_png"), b = Q718_IMAGE (KNB_COMP_png);
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
    // Cells are windows on the strip's pixels, not copies.
    const auto cells = EmbeddedImages::cutCells (a, 141);
    ASSERT_EQ (cells.size(), 141);
    // KNB_COMP is 141 cells of 174 × 164. A cell's bounds always start at the origin, so only its
    // pixel pointer shows where in the strip it lies.
    EXPECT_EQ (cells[140].getBounds(), juce::Rectangle<int> (0, 0, 174, 164));
    const juce::Image::BitmapData whole (a, juce::Image::BitmapData::readOnly), cell (cells[140], juce::Image::BitmapData::readOnly);
    // The last cell's first row must be row 140 × 164 = 22960 of the strip, which shows that the
    // cell points into the strip's pixels.
    EXPECT_EQ (whole.getLinePointer (140 * 164), cell.data);
}

TEST (EmbeddedArtwork, ThemesShareTheLayoutButDiffer)
{
    const auto newBg = named ("_Q718_background_NEW_png"), oldBg = named ("_Q718_background_OLD_png");
    EXPECT_EQ (newBg.getBounds(), oldBg.getBounds());
    EXPECT_EQ (named ("_METER_overlay_NEW_png").getBounds(), newBg.getBounds());
    // Both themes and the new overlay share one size, while the two backgrounds must differ on
    // average by more than 20 over the whole picture.
    EXPECT_GT (skintest::difference (newBg, oldBg, newBg.getBounds()), 20.0);
    // The backgrounds are opaque; the overlays leave the controls visible.
    EXPECT_FALSE (skintest::isBlank (newBg, { 0, 0, 4, 4 }));
    for (auto overlay : { "_METER_overlay_NEW_png", "_METER_overlay_OLD_png" })
    {
        SCOPED_TRACE (overlay);
        const auto o = named (overlay);
        // These rectangles lie over the compressor buttons, faders and meter reading, and the
        // overlay must be transparent there. The strip 6 px wide at x 106 (114 - 8) must stay
        // drawn.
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
        // The lit cell must be at least 15 % brighter than the unlit cell, plus 0.01, so that an
        // unlit cell near black still needs some real light in the lit one.
        EXPECT_GT (on, off * 1.15f + 0.01f);
    }
}

TEST (EmbeddedArtwork, EveryFilmstripFrameShowsItsOwnPosition)
{
    for (auto name : { "KNB_COMP_png", "KNB_INPUT_png", "KNB_DRIVE_png", "KNB_EQ_freq_png", "KNB_EQ_gain_png",
                       "KNB_SCRW_png", "METER_needle_IN_png", "METER_needle_OUT_png", "BTN_toggle_switch_CH_png",
                       "BTN_toggle_switch_EQ_X_png", "KNB_COLOR_analog_png", "ICON_AMP_MOD_png" })
    {
        // The frame count comes from the catalogue, so the test follows any change to a strip.
        const struct { const char* name; int frames; } s { name, artwork::cellsOf (name) };
        SCOPED_TRACE (s.name);
        const auto frames = EmbeddedImages::cutCells (named (s.name), s.frames);
        // Neighbouring frames must differ by more than 0.01 and the first and last frames by more
        // than 0.3, so a strip of repeated frames or a sweep that barely moves fails.
        for (int i = 1; i < s.frames; ++i)
            EXPECT_GT (skintest::difference (frames[i - 1], frames[i], frames[i].getBounds()), 0.01) << "frames " << i - 1 << " and " << i;
        EXPECT_GT (skintest::difference (frames[0], frames[s.frames - 1], frames[0].getBounds()), 0.3);
    }
}
