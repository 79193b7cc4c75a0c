/*
 * Builds the mask from four transparent buttons placed as bands around the hole. Clicks on a band
 * stop at that button. The mask itself never takes clicks.
 */
#include "editor/ComponentMask.h"

ComponentMask::ComponentMask()
{
    for (auto* b : { &top, &bottom, &left, &right })
    {
        addAndMakeVisible (*b);
        b->setAlpha (0.0f);
    }

    setOpaque (false);
    setInterceptsMouseClicks (false, true);
}

ComponentMask::~ComponentMask() = default;

void ComponentMask::setHole (float xIn, float yIn, float wIn, float hIn)
{
    const auto x = (int) xIn, y = (int) yIn, w = (int) wIn, h = (int) hIn;
    const auto W = getWidth(), H = getHeight();
    // For example, a hole of 10,20,30,40 in a 100x100 mask gives top 100x20, bottom from y 60 and
    // 40 high, left 10 wide, and right from x 40 and 60 wide.
    top.setBounds (0, 0, W, y);
    bottom.setBounds (0, y + h, W, H - y - h);
    left.setBounds (0, 0, x, H);
    right.setBounds (x + w, 0, W - x - w, H);
}
