/*
 * Renders the standalone window into three PNG files: its content at rest, the same content with a
 * message up, and a sheet of banner states. main builds the plugin holder on offline audio
 * devices, moves it into a window and runs the message loop before each picture, so that queued
 * updates and timers get their turn. One flag gathers the three results: a failed write still lets
 * the later pictures be tried, but makes the exit code 1.
 */
#include "Standalone/StandaloneTestSupport.h"

#include "Standalone/StandaloneContent.h"
#include "Standalone/ZelStandaloneWindow.h"

#include <X11/Xlib.h>

#include <iostream>

namespace
{
// A fresh virtual display lacks atoms a window manager would have made; Xlib would end the process
// on the first resulting protocol error.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

namespace sa = juce::vortane_standalone;

void runFor (int milliseconds)
{
    runMessageLoopFor (milliseconds);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to a file that exists, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The banner in each state it shows, one strip under the other. */
juce::Image bannerStates (int width)
{
    struct State
    {
        const char* name;
        bool muted, recording;
        int savedNumber;
    };

    const State states[] = { { "muted", true, false, 0 }, { "live", false, false, 0 }, { "recording", false, true, 0 },
                             { "saved", false, false, 7 } };

    juce::Image sheet (juce::Image::ARGB, width, sa::StandaloneBanner::height * (int) std::size (states), true);
    juce::Graphics g (sheet);
    auto y = 0;

    for (const auto& state : states)
    {
        juce::Value mute (state.muted), recording (state.recording);
        sa::StandaloneBanner banner (mute, recording);
        banner.setBounds (0, 0, width, sa::StandaloneBanner::height);
        banner.setVisible (true);
        // Assigning a Value what it already holds notifies nobody, so it is flipped and put back:
        // for "muted", true to false to true. Listeners hear of it asynchronously, which is why
        // the loop runs next.
        mute = ! state.muted;
        mute = state.muted;
        runFor (400);

        if (state.savedNumber > 0)
        {
            banner.showRecordingSaved (state.savedNumber);
            runFor (400);
        }

        g.drawImageAt (snapshot (banner), 0, y);
        y += sa::StandaloneBanner::height;
    }

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File out;

    // The bound keeps argv[i + 1] valid; a trailing --out without a value leaves the file empty
    // and leads to the usage text.
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);

    if (out == juce::File())
    {
        std::cerr << "usage: standalone_snapshot --out FILE.png" << std::endl;
        return 2;
    }

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "standalone_snapshot needs a display (run it under xvfb-run -a)" << std::endl;
        return 1;
    }

    juce::PropertySet settings;
    auto holder = std::make_unique<sa::ZelStandalonePluginHolder> (
        &settings, false, juce::String(), nullptr,
        juce::Array<sa::ZelStandalonePluginHolder::PluginInOuts> { sa::ZelStandalonePluginHolder::PluginInOuts { 1, 2 } },
        [] (juce::AudioDeviceManager& manager) { installOfflineDevices (manager, { OfflineDeviceSpec() }); });

    // The inner block destroys the window while JUCE is still initialised; the last runFor then
    // delivers messages left over from its closing.
    auto ok = true;
    {
        sa::ZelStandaloneWindow window ("VORTANE", juce::Colours::black, std::move (holder));
        window.setVisible (true);
        runFor (500);

        auto& content = *window.getContent();
        ok = writePng (snapshot (content), out) && ok;

        content.showMessage ("Recording error", "Input is muted. Switch to LIVE before recording.");
        runFor (100);
        // For an output named a.png this writes a-dialog.png beside it, and the banner sheet
        // becomes a-banner.png.
        ok = writePng (snapshot (content), out.getSiblingFile (out.getFileNameWithoutExtension() + "-dialog.png")) && ok;

        ok = writePng (bannerStates (juce::jmax (992, content.getWidth())),
                       out.getSiblingFile (out.getFileNameWithoutExtension() + "-banner.png"))
             && ok;
    }

    runFor (50);
    return ok ? 0 : 1;
}
