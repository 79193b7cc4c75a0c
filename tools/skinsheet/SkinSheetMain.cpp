// Renders every skin style in its states on bare sliders and buttons, the two
// panel backgrounds, and a mock of the whole face in both themes (background,
// skinned controls at their panel positions, needles and overlay), so that
// the artwork can be looked at without a host.
//
//   q718_skinsheet --out <folder>
//
// Writes skins.png, panel-new.png, panel-old.png (and their half-size
// panel-*-small.png), background-new.png,
// background-old.png and zoom-*.png (parts of the face at twice the size).

#include "PanelGeometry.h"
#include "editor/ButtonLAF.h"
#include "editor/ComboBoxLAF.h"
#include "editor/EmbeddedImages.h"
#include "editor/SliderLAF.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <memory>
#include <vector>

namespace
{
using juce::Rectangle;

// Bundles the arguments a SkinnedSlider needs, so the tile table in main can hold one per skin.
struct SliderSpec
{
    int style, mode;
    double lo, hi, interval;
};

// A control with its skin; the skin is created first and destroyed last.
struct SkinnedSlider
{
    // The skin is constructed before the slider, as declared, and attached to it; every slider
    // uses the rotary drag style, whatever its skin draws.
    SkinnedSlider (int style, int mode, double lo, double hi, double interval)
        : skin (std::make_unique<LAFs::SliderLAF> (style, mode)), slider (std::make_unique<juce::Slider>())
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setRange (lo, hi, interval);
        slider->setLookAndFeel (skin.get());
    }
    // Releasing the slider explicitly makes it go before the skin it still points at.
    ~SkinnedSlider() { slider.reset(); }

    // Call after construction and whenever the size changes: it sets the bounds and hands the skin
    // the same width and height, with zero for its remaining four arguments.
    void place (Rectangle<int> r)
    {
        slider->setBounds (r);
        skin->setDrawArea ((float) r.getWidth(), (float) r.getHeight(), 0, 0, 0, 0);
    }

    std::unique_ptr<LAFs::SliderLAF> skin;
    std::unique_ptr<juce::Slider> slider;
};

// Same ownership pattern as SkinnedSlider, for a toggle that flips its state when clicked.
struct SkinnedButton
{
    SkinnedButton (int style) : skin (std::make_unique<LAFs::ButtonLAF> (style, false, false)), button (std::make_unique<juce::ToggleButton>())
    {
        button->setClickingTogglesState (true);
        button->setLookAndFeel (skin.get());
    }
    ~SkinnedButton() { button.reset(); }

    void place (Rectangle<int> r)
    {
        button->setBounds (r);
        skin->setDrawArea ((float) r.getWidth(), (float) r.getHeight(), 0, 0, 0, 0);
    }

    std::unique_ptr<LAFs::ButtonLAF> skin;
    std::unique_ptr<juce::ToggleButton> button;
};

// Needles, lamp and readout as the panel's widgets draw them.
struct MeterMock : juce::Component
{
    // Frame indices select cells from the cut needle images; the panel sets them per meter, and
    // they must stay inside the returned cell list.
    int inputFrame = 0, outputFrame = 0;
    juce::String inputText { "-18.2" }, outputText { "-14.9" };
    void paint (juce::Graphics& g) override
    {
        // The needle strips are cut on every paint, not cached.
        const auto in = EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_IN_png), 141);
        const auto out = EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_OUT_png), 141);
        // Height follows a 278 by 225 aspect from the width, so 556 wide gives 450 tall, and the
        // picture is centred vertically.
        const auto w = (float) getWidth(), h = w * 225.0f / 278.0f;
        const Rectangle<float> dest (0.0f, ((float) getHeight() - h) / 2.0f, w, h);
        // The output needle is drawn first so the input needle lies on top.
        g.drawImage (out[outputFrame], dest);
        g.drawImage (in[inputFrame], dest);
        g.setFont (juce::Font (0.1f * (float) getHeight()).withHorizontalScale (0.9f));
        g.setOpacity (0.75f);
        g.setColour (juce::Colours::white);
        // The two readouts sit at 2% and 80% of the width, 79% down, each 20% wide and 10% tall.
        g.drawFittedText (inputText, { (int) (0.02f * w), (int) (0.79f * (float) getHeight()), (int) (0.2f * w), (int) (0.1f * (float) getHeight()) }, juce::Justification::centred, 1);
        g.drawFittedText (outputText, { (int) (0.8f * w), (int) (0.79f * (float) getHeight()), (int) (0.2f * w), (int) (0.1f * (float) getHeight()) }, juce::Justification::centred, 1);
    }
};

struct LampMock : juce::Component
{
    // Drives the lamp's brightness; the default of 3 gives opacity 0.5 to the power 0.75, about
    // 0.59.
    float reading = 3.0f;
    void paint (juce::Graphics& g) override
    {
        const auto frames = EmbeddedImages::cutCells (Q718_IMAGE (GR_LED_png), 2);
        const auto w = (float) getWidth();
        // A square as wide as the component, centred vertically.
        const Rectangle<float> dest (0.0f, ((float) getHeight() - w) / 2.0f, w, w);
        g.drawImage (frames[0], dest);
        // The reading is scaled over 0 to 6 and clamped before the curve, so anything at or above
        // 6 shows the lit frame fully over the unlit one.
        g.setOpacity (std::pow (juce::jlimit (0.0f, 1.0f, reading / 6.0f), 0.75f));
        g.drawImage (frames[1], dest);
    }
};

struct ReadoutMock : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        const auto face = Q718_IMAGE (GR_DISPLAY_png);
        // The height keeps the display image's own aspect at the component's width.
        const auto w = (float) getWidth(), h = w * (float) face.getHeight() / (float) face.getWidth();
        const Rectangle<float> dest (0.0f, ((float) getHeight() - h) / 2.0f, w, h);
        g.drawImage (face, dest);
        // The font size is 95% of the whole-pixel height, squeezed to three quarters width.
        g.setFont (juce::Font (0.95f * (float) (int) h).withHorizontalScale (0.75f));
        g.setColour (juce::Colours::red);
        g.setOpacity (0.85f);
        // A fixed value is shown, in a box starting at 27% of the width and spanning 55% of it.
        g.drawFittedText ("4.5", { (int) (0.27f * w), (int) dest.getY(), (int) (0.55 * w), (int) h }, juce::Justification::centred, 1);
    }
};

// The face of the plug-in at the background's own size.
struct PanelMock : juce::Component
{
    // Sizes itself to the background's dimensions so every layout rectangle maps one to one onto
    // the artwork.
    explicit PanelMock (bool isNew) : newTheme (isNew)
    {
        setSize ((int) layout::backgroundWidth, (int) layout::backgroundHeight);
        background = newTheme ? Q718_IMAGE (_Q718_background_NEW_png) : Q718_IMAGE (_Q718_background_OLD_png);
        overlay = newTheme ? Q718_IMAGE (_METER_overlay_NEW_png) : Q718_IMAGE (_METER_overlay_OLD_png);

        // Each helper sets the value silently before showing the control, places it, then stores
        // it in the member vectors, which keep it alive as long as the panel.
        auto slider = [this] (int style, int mode, double lo, double hi, double interval, Rectangle<float> r, double value)
        {
            auto s = std::make_unique<SkinnedSlider> (style, mode, lo, hi, interval);
            s->slider->setValue (value, juce::dontSendNotification);
            addAndMakeVisible (*s->slider);
            s->place (r.toNearestInt());
            sliders.push_back (std::move (s));
        };
        auto button = [this] (int style, Rectangle<float> r, bool on)
        {
            auto b = std::make_unique<SkinnedButton> (style);
            b->button->setToggleState (on, juce::dontSendNotification);
            addAndMakeVisible (*b->button);
            b->place (r.toNearestInt());
            buttons.push_back (std::move (b));
        };

        // Later additions become the topmost children, so this order decides which control paints
        // over another where rectangles overlap.
        button (6, layout::bypassButton, false);
        button (7, layout::phaseButton, true);
        button (51, layout::smoothButton, true);
        button (9, layout::osButton, false);
        button (4, layout::powerButton, true);
        slider (16, 0, -12, 12, 0.01, layout::inputKnob, 3.5);
        slider (15, 1, 0, 1, 1, layout::ratioSwitch, 0);
        button (4, layout::compActiveButton, true);
        button (5, layout::sidechainHpButton, false);
        slider (11, 0, -10, 10, 0.01, layout::releaseKnob, 2.0);
        slider (11, 0, -10, 10, 0.01, layout::attackKnob, -4.0);
        slider (11, 0, -50, 0, 0.01, layout::thresholdKnob, -18.0);
        slider (11, 0, -12, 12, 0.01, layout::compOutKnob, 4.0);
        slider (13, 1, 0, 4, 1, layout::lpfKnob, 1);
        slider (14, 1, 0, 4, 1, layout::hpfKnob, 2);
        slider (21, 0, 0, 1, 1, layout::analogKnob, 1);
        slider (20, 0, 0, 1, 1, layout::summingSwitch, 1);
        slider (22, 0, 0, 1, 1, layout::tlaKnob, 1);
        slider (23, 2, 0, 1, 1, layout::tlaModeSwitch, 0);
        slider (12, 0, -12, 12, 0.01, layout::faderL, 0.0);
        slider (12, 0, -12, 12, 0.01, layout::faderR, -4.5);
        button (41, layout::linkButton, true);
        slider (24, 0, 0, 1, 1, layout::lowBandSwitch, 1);
        slider (25, 0, 0, 1, 1, layout::highBandSwitch, 0);
        button (4, layout::eqActiveButton, true);
        slider (26, 0, 0, 2, 1, layout::multSwitch, 2);
        slider (29, 0, -12, 12, 0.01, layout::trimKnob, 0);
        // Per-band display values for the four EQ bands, within the knobs' ranges of 0 to 6 and -5
        // to 5.
        const double freqSteps[] = { 3, 2, 4, 5 }, gainSteps[] = { 2, -1, 3, -3 };
        for (int band = 0; band < 4; ++band)
        {
            slider (18, 0, 0, 6, 1, layout::freqKnob (band), freqSteps[band]);
            slider (19, 0, -5, 5, 1, layout::gainKnob (band), gainSteps[band]);
        }
        button (18, layout::themeButton, newTheme);
        button (19, layout::abSwitch, false);
        button (20, layout::copyButton, false);
        slider (17, 0, -36, 36, 0.01, layout::biasKnob, -9.0);
        button (29, layout::sizeButton, false);
        button (48, layout::meterTapL, true);
        button (48, layout::meterTapR, false);
        button (21, layout::menuButton, false);

        for (auto* m : { &meterL, &meterR })
            addAndMakeVisible (*m);
        meterL.setBounds (layout::meterL.toNearestInt());
        meterR.setBounds (layout::meterR.toNearestInt());
        // Fixed needle frames for the picture; the two meters get different positions.
        meterL.inputFrame = 82; meterL.outputFrame = 103;
        meterR.inputFrame = 70; meterR.outputFrame = 95;
        addAndMakeVisible (lamp);
        lamp.setBounds (layout::grLamp.toNearestInt());
        addAndMakeVisible (readout);
        readout.setBounds (layout::grReadout.toNearestInt());

        // The preset bar's list box.
        combo.setLookAndFeel (&comboSkin);
        combo.addItem ("Default", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
        addAndMakeVisible (combo);
        // The preset bar runs left to right as save at 558 to 628, previous at 634 to 656, the
        // list box at 658 to 958, next at 961 to 983 and save as at 988 to 1058.
        combo.setBounds (558 + 100, 5 + 0, 300, 38);
        button (25, { 558, 5, 70, 38 }, false);
        button (27, { 634, 5, 22, 38 }, false);
        button (28, { 961, 5, 22, 38 }, false);
        button (26, { 988, 5, 70, 38 }, false);
    }

    // Detaches the list box from comboSkin before any member is destroyed.
    ~PanelMock() override { combo.setLookAndFeel (nullptr); }

    // The background is stretched to the panel's bounds, which equal the image's own size.
    void paint (juce::Graphics& g) override { g.drawImage (background, getLocalBounds().toFloat()); }

    // Runs after the children paint, so the overlay and the flashes cover the controls and meters.
    void paintOverChildren (juce::Graphics& g) override
    {
        g.drawImage (overlay, getLocalBounds().toFloat());
        // Three of the flashes that confirm a change of the emulation controls.
        g.drawImage (Q718_IMAGE (ICN_flash_lattedog_png), layout::flashAnalogOne);
        g.drawImage (Q718_IMAGE (ICN_flash_ampON_png), layout::flashTlaOn);
        g.drawImage (Q718_IMAGE (ICN_flash_x2_png), layout::flashSummingOne);
    }

    bool newTheme;
    juce::Image background, overlay;
    std::vector<std::unique_ptr<SkinnedSlider>> sliders;
    std::vector<std::unique_ptr<SkinnedButton>> buttons;
    MeterMock meterL, meterR;
    LampMock lamp;
    ReadoutMock readout;
    ComboBoxLAF comboSkin;
    juce::ComboBox combo;
};

// A labelled tile of one control in one state.
struct Tile
{
    juce::String caption;
    juce::Image picture;
};

// Renders one slider state into a w by h image; the SkinnedSlider lives only for this call.
juce::Image renderSlider (const SliderSpec& spec, int w, int h, double value, bool bypassed = false)
{
    SkinnedSlider s (spec.style, spec.mode, spec.lo, spec.hi, spec.interval);
    s.slider->setValue (value, juce::dontSendNotification);
    s.place ({ 0, 0, w, h });
    s.skin->setBypassedLook (bypassed);
    // This first snapshot is discarded; the bypassed flag is set again after it so the second,
    // returned snapshot paints with the requested look.
    s.slider->createComponentSnapshot (s.slider->getLocalBounds()); // binds the skin
    s.skin->setBypassedLook (bypassed);
    return s.slider->createComponentSnapshot (s.slider->getLocalBounds());
}

// Renders one button state; dimmed passes 1 to the skin's dimmed on-image setting before the
// snapshot.
juce::Image renderButton (int style, int w, int h, bool on, bool dimmed = false)
{
    SkinnedButton b (style);
    b.button->setToggleState (on, juce::dontSendNotification);
    b.place ({ 0, 0, w, h });
    if (dimmed)
        b.skin->setOnImageDimmed (1);
    return b.button->createComponentSnapshot (b.button->getLocalBounds());
}

// Lays tiles out row by row in fixed 230-pixel columns, each row as tall as its tallest picture
// plus 38 pixels for caption and margins.
juce::Image sheet (const std::vector<Tile>& tiles, int columns, juce::Colour backdrop)
{
    const int cellW = 230, captionH = 22;
    std::vector<int> rowHeights;
    for (size_t i = 0; i < tiles.size(); i += (size_t) columns)
    {
        int h = 0;
        for (size_t j = i; j < juce::jmin (tiles.size(), i + (size_t) columns); ++j)
            h = juce::jmax (h, tiles[j].picture.getHeight());
        // For example a row whose tallest picture is 96 pixels gets 96 + 22 + 16 = 134.
        rowHeights.push_back (h + captionH + 16);
    }
    int total = 0;
    for (auto h : rowHeights)
        total += h;

    // Eight columns give an image 1840 pixels wide; the height is the sum of all rows.
    juce::Image image (juce::Image::ARGB, cellW * columns, total, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    int y = 0;
    for (size_t row = 0; row < rowHeights.size(); ++row)
    {
        for (int c = 0; c < columns; ++c)
        {
            const auto index = row * (size_t) columns + (size_t) c;
            // Stops at the end of a partial last row.
            if (index >= tiles.size())
                break;
            const auto& t = tiles[index];
            const auto x = c * cellW;
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.drawRect (x + 2, y + 2, cellW - 4, rowHeights[row] - 4);
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.setFont (13.0f);
            g.drawText (t.caption, x + 6, y + 4, cellW - 12, captionH - 4, juce::Justification::centredLeft);
            // Each picture is centred in its cell horizontally and starts 26 pixels below the row
            // top, under the caption.
            g.drawImageAt (t.picture, x + (cellW - t.picture.getWidth()) / 2, y + captionH + 4);
        }
        y += rowHeights[row];
    }
    return image;
}

// Encodes into memory first so a failed encode leaves the file untouched; returns false if
// encoding or replacing the file fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        return false;
    return file.replaceWithData (png.getData(), png.getDataSize());
}

// Scales a region of the snapshot by factor, so 820 by 460 at 1.5 becomes 1230 by 690.
juce::Image zoom (const juce::Image& source, Rectangle<int> area, float factor)
{
    juce::Image image (juce::Image::ARGB, (int) ((float) area.getWidth() * factor), (int) ((float) area.getHeight() * factor), true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (source.getClippedImage (area), image.getBounds().toFloat());
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    // Starts the framework's GUI support for the whole of main, before any component, image or
    // font work below.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::File out;
    // Stops one short of the end so --out always has a following value; a repeated --out uses the
    // last one, resolved against the working directory.
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
    // A missing folder argument, or a folder that cannot be created, exits with status 2.
    if (out == juce::File() || ! out.createDirectory())
    {
        std::cerr << "usage: q718_skinsheet --out <folder>\n";
        return 2;
    }

    std::vector<Tile> tiles;
    // Appends one captioned picture to tiles.
    auto t = [&tiles] (juce::String caption, juce::Image picture) { tiles.push_back ({ std::move (caption), std::move (picture) }); };

    // Button styles with their panel sizes.
    struct B { int style; int w, h; const char* use; };
    // Each entry gives a style, the size it has on the panel and a label; all 36 are rendered both
    // off and on.
    for (auto b : { B { 4, 82, 96, "IN lamp" }, B { 5, 82, 96, "SC lamp" }, B { 2, 82, 96, "ratio lamp" }, B { 6, 60, 38, "bypass" },
                    B { 7, 60, 38, "phase" }, B { 51, 58, 38, "smooth" }, B { 9, 60, 38, "OS" }, B { 18, 96, 38, "theme" },
                    B { 19, 96, 38, "A/B" }, B { 20, 64, 38, "copy" }, B { 21, 62, 38, "menu" }, B { 25, 70, 38, "save" },
                    B { 26, 70, 38, "save as" }, B { 27, 22, 38, "previous" }, B { 28, 22, 38, "next" }, B { 29, 65, 30, "size" },
                    B { 41, 49, 30, "link" }, B { 48, 80, 33, "meter tap" }, B { 1, 58, 38, "close" }, B { 8, 58, 38, "delta" },
                    B { 15, 65, 38, "mod" }, B { 16, 58, 38, "widener" }, B { 49, 60, 38, "punch" }, B { 50, 58, 38, "meter mode" },
                    B { 38, 35, 37, "bell" }, B { 39, 38, 31, "low shelf" }, B { 40, 37, 31, "high shelf" }, B { 42, 70, 75, "dog 1" },
                    B { 43, 77, 74, "dog 2" }, B { 44, 60, 57, "amp on" }, B { 45, 68, 57, "amp off" }, B { 46, 56, 45, "2 ch" },
                    B { 47, 56, 45, "8 ch" }, B { 30, 95, 84, "800" }, B { 32, 95, 100, "8K" }, B { 37, 95, 100, "120" } })
    {
        t ("btn " + juce::String (b.style) + " " + b.use + " off", renderButton (b.style, b.w, b.h, false));
        t ("btn " + juce::String (b.style) + " " + b.use + " on", renderButton (b.style, b.w, b.h, true));
    }
    // Two extra tiles show the dimmed on-image.
    t ("btn 4 on, bypassed look", renderButton (4, 82, 96, true, true));
    t ("btn 41 on, bypassed look", renderButton (41, 49, 30, true, true));

    struct S { SliderSpec spec; int w, h; std::vector<double> values; const char* use; };
    const std::vector<S> sliders {
        { { 11, 0, -10, 10, 0.01 }, 174, 220, { -10, 0, 10 }, "comp knob" },
        { { 16, 0, -12, 12, 0.01 }, 111, 180, { -12, 0, 12 }, "input" },
        { { 17, 0, -36, 36, 0.01 }, 111, 180, { -36, 0, 36 }, "bias" },
        { { 18, 0, 0, 6, 1 }, 111, 111, { 0, 1, 2, 3, 4, 5, 6 }, "eq freq" },
        { { 19, 0, -5, 5, 1 }, 111, 170, { -5, -2, 0, 2, 5 }, "eq gain" },
        { { 29, 0, -12, 12, 0.01 }, 92, 85, { -12, 0, 12 }, "trim screw" },
        { { 12, 0, -12, 12, 0.01 }, 188, 711, { 12, 0, -12 }, "fader" },
        { { 20, 0, 0, 1, 1 }, 94, 167, { 0, 1 }, "summing lever" },
        { { 24, 0, 0, 1, 1 }, 94, 154, { 0, 1 }, "low band lever" },
        { { 25, 0, 0, 1, 1 }, 94, 154, { 0, 1 }, "high band lever" },
        { { 26, 0, 0, 2, 1 }, 120, 157, { 0, 1, 2 }, "mult lever" },
        { { 9, 0, 0, 1, 1 }, 94, 122, { 0, 1 }, "toggle (unused)" },
        { { 21, 0, 0, 1, 1 }, 205, 263, { 0, 1 }, "analog" },
        { { 22, 0, 0, 1, 1 }, 205, 263, { 0, 1 }, "TLA" },
        { { 10, 0, 0, 1, 1 }, 187, 203, { 0, 1 }, "selector (unused)" },
        { { 23, 2, 0, 2, 1 }, 76, 38, { 0, 1, 2 }, "TLA mode" },
        { { 7, 2, 0, 2, 1 }, 77, 38, { 0, 1, 2 }, "OS type (unused)" },
        { { 28, 2, 0, 1, 1 }, 100, 38, { 0, 1 }, "EQ/comp order (unused)" },
        { { 30, 2, 0, 3, 1 }, 58, 38, { 0, 1, 2, 3 }, "punch (unused)" },
        { { 13, 1, 0, 4, 1 }, 190, 184, { 0, 1, 2, 3, 4 }, "low pass" },
        { { 14, 1, 0, 4, 1 }, 190, 184, { 0, 1, 2, 3, 4 }, "high pass" },
        { { 15, 1, 0, 1, 1 }, 82, 192, { 0, 1 }, "ratio" },
    };
    // Every listed value of every slider becomes a tile; with the button tiles above, the sheet
    // holds 144 tiles, 18 rows of 8.
    for (const auto& s : sliders)
        for (auto v : s.values)
            t ("sldr " + juce::String (s.spec.style) + " " + s.use + " = " + juce::String (v), renderSlider (s.spec, s.w, s.h, v));
    t ("sldr 13 low pass = 1, bypassed", renderSlider ({ 13, 1, 0, 4, 1 }, 190, 184, 1, true));
    t ("sldr 15 ratio = 0, bypassed", renderSlider ({ 15, 1, 0, 1, 1 }, 82, 192, 0, true));

    // Each write uses &= so every file is attempted even after a failure, and the exit code is 1
    // if any failed.
    bool ok = true;
    ok &= writePng (sheet (tiles, 8, juce::Colour (0xff2a2c30)), out.getChildFile ("skins.png"));
    // The same tiles on a light backdrop.
    ok &= writePng (sheet (tiles, 8, juce::Colour (0xffd8cfba)), out.getChildFile ("skins-light.png"));
    ok &= writePng (Q718_IMAGE (_Q718_background_NEW_png), out.getChildFile ("background-new.png"));
    ok &= writePng (Q718_IMAGE (_Q718_background_OLD_png), out.getChildFile ("background-old.png"));
    // The panel is rebuilt for each theme and destroyed at the end of each pass.
    for (auto isNew : { true, false })
    {
        PanelMock panel (isNew);
        // One full-size snapshot feeds the full panel file and every zoom crop.
        const auto shot = panel.createComponentSnapshot (panel.getLocalBounds());
        const juce::String theme (isNew ? "new" : "old");
        ok &= writePng (shot, out.getChildFile ("panel-" + theme + ".png"));
        // The editor's smallest size, 808 x 603: half the artwork's size.
        ok &= writePng (panel.createComponentSnapshot (panel.getLocalBounds(), true, 0.5f), out.getChildFile ("panel-" + theme + "-small.png"));
        // The crops are fixed regions in the artwork's coordinates: meters, EQ, compressor, right
        // side, faders and the top rail.
        ok &= writePng (zoom (shot, { 0, 0, 820, 460 }, 1.5f), out.getChildFile ("zoom-meters-" + theme + ".png"));
        ok &= writePng (zoom (shot, { 0, 460, 1140, 460 }, 1.2f), out.getChildFile ("zoom-eq-" + theme + ".png"));
        ok &= writePng (zoom (shot, { 0, 910, 1140, 296 }, 1.2f), out.getChildFile ("zoom-comp-" + theme + ".png"));
        ok &= writePng (zoom (shot, { 830, 0, 787, 500 }, 1.2f), out.getChildFile ("zoom-right-" + theme + ".png"));
        ok &= writePng (zoom (shot, { 1140, 400, 477, 806 }, 1.0f), out.getChildFile ("zoom-faders-" + theme + ".png"));
        ok &= writePng (zoom (shot, { 0, 0, 1617, 50 }, 1.0f), out.getChildFile ("zoom-rail-" + theme + ".png"));
    }
    std::cout << "q718_skinsheet: wrote the sheets to " << out.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
