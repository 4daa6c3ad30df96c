#include "PluginProcessor.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Kit/SharedMenuPopup.h"
#include "UI/Pages/CabView.h"

#include <iostream>
#include <map>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace juce
{
// JUCE's own loop step (juce_linux_Messaging.cpp), declared there without a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// cab_snapshot DIR
// Paints the cabs page (992 x 576, inside a 992 x 720 window as the editor places it) in each state
// below, over the parameters' defaults, and writes DIR/cabs-<state>.png:
//   both-on      both cabinets on, the EQ and UNMUD on, a blend of 0.3
//   cab2-off     cabinet 2 off (the blend bar disabled, "100% CAB 1")
//   eq-bypassed  the EQ bypassed (grey EQ handles, no EQ captions, no EQ LED)
//   popup        both on, with cabinet 1's selector popup open (the whole window)
namespace
{
struct State
{
    const char* name;
    std::map<juce::String, float> values;
    bool popup = false;
};

juce::Image paintState (const State& state)
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    for (const auto& [id, plain] : state.values)
        if (auto* p = tree.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));

    zelvox::ui::MasterKnobLookAndFeel knobs;
    juce::Component window;
    window.setSize (992, 720);
    CabView page (processor, &knobs);
    window.addAndMakeVisible (page);
    page.setBounds (0, 144, 992, 576);
    page.applyBlendForEnabledCabs();
    page.updateBlendDisplay();
    page.updateEqButton();
    page.updateEqCardState();

    if (state.popup)
    {
        window.addToDesktop (0);
        window.setVisible (true);
        page.getSelector (1)->showCabMenu();
    }

    // Async parameter updates, the call-out's fade-in.
    for (int i = 0; i < 40; ++i)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (10);
    }

    juce::Component& target = state.popup ? window : static_cast<juce::Component&> (page);
    juce::Image image (juce::Image::ARGB, target.getWidth(), target.getHeight(), true);
    juce::Graphics g (image);
    target.paintEntireComponent (g, true);

    if (state.popup)
    {
        // The call-out is a window of its own on the desktop: draw it over the page where it sits.
        if (auto* box = zelvox::presets::getTrackedCallout().getComponent())
        {
            box->setAlpha (1.0f);
            const auto at = window.getLocalPoint (nullptr, box->getScreenPosition());
            g.setOrigin (box->getParentComponent() == &window ? box->getPosition() : at);
            box->paintEntireComponent (g, true);
        }

        zelvox::presets::dismissTrackedCallout();

        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: cab_snapshot DIR\n";
        return 2;
    }

   #if JUCE_LINUX
    // A window on a virtual display can raise protocol errors that would otherwise end the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
   #endif

    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    dir.createDirectory();

    const std::map<juce::String, float> bothOn { { "cab1On", 1 }, { "cab2On", 1 }, { "cabEqBypass", 0 },
                                                 { "unmudOn", 1 }, { "cabBlend", 0.3f }, { "shortRoomMix", 0.35f } };
    auto cab2Off = bothOn;
    cab2Off["cab2On"] = 0;
    auto eqBypassed = bothOn;
    eqBypassed["cabEqBypass"] = 1;

    const State states[] = { { "both-on", bothOn }, { "cab2-off", cab2Off }, { "eq-bypassed", eqBypassed },
                             { "popup", bothOn, true } };

    for (const auto& s : states)
    {
        const auto file = dir.getChildFile (juce::String ("cabs-") + s.name + ".png");

        if (! writePng (paintState (s), file))
        {
            std::cerr << "cab_snapshot: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
