#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <X11/Xlib.h>

namespace
{
// Without a handler of its own, Xlib ends the process on the first protocol error, which a test that
// puts a window on a virtual display can provoke when the window goes away.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace
#endif

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if JUCE_LINUX
    XSetErrorHandler (ignoreXError);
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
