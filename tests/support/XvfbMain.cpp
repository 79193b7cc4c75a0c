// Entry point of the tests that need real windows, run on a bare X server
// (xvfb-run). The framework looks up the window manager's atoms "only if they
// exist" and fails with BadAtom when none has created them, so they are
// created here before the framework opens its display. Home and documents
// folders point at a temporary folder, as in the other test programs.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "support/TemporaryHome.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
void createWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const char* names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
        "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE",
    };

    for (auto* name : names)
        XInternAtom (display, name, False);

    XSync (display, False);
    XCloseDisplay (display);
}
} // namespace

int main (int argc, char** argv)
{
    createWindowManagerAtoms();

    const TemporaryHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
