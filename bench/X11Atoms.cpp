// Kept apart from JUCE's headers: Xlib's names (Font, Time, None...) clash with them.
#include <X11/Xlib.h>

/** Creates the window-manager atoms on the display that JUCE only looks up. On a bare X server
    (Xvfb without a window manager) they do not exist yet, and JUCE would set a window property
    under atom 0, which Xlib answers by ending the process. Returns false without a display. */
bool createWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const char* names[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_PING",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_FRAME_EXTENTS",
                            "_NET_WORKAREA",
                            "_MOTIF_WM_HINTS",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_ACTION_MOVE",
                            "_NET_WM_ACTION_RESIZE",
                            "_NET_WM_ACTION_FULLSCREEN",
                            "_NET_WM_ACTION_MINIMIZE",
                            "_NET_WM_ACTION_CLOSE" };

    for (const char* name : names)
        XInternAtom (display, name, False);

    XSync (display, False);
    // JUCE opens its own connection while this one is still open: the server keeps the atoms even
    // if it resets when its last client leaves.
    static Display* kept = display;
    (void) kept;
    return true;
}
