#include "PluginProcessor.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Kit/SharedMenuPopup.h"
#include "UI/Pages/AmpView.h"
#include "UI/Pages/CabView.h"
#include "UI/Pages/PedalsView.h"
#include "UI/Pages/SFXView.h"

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

// page_snapshot --page amp|pedals|cabs|rack [--state NAME] --out FILE.png
// page_snapshot --all DIR
// Paints a page headless, set up as the editor leaves it after its first refresh, in one state over
// the parameters' defaults:
//   amp:    7170-on (default), 7170-bypassed, 777-on, 777-bypassed, 7170-card, 777-card
//   pedals: all-off (default), all-on, vintage
//   rack:   defaults (default), all-on, mono (a one-in, one-out layout), synced
//   cabs:   both-on (default; EQ and UNMUD on, blend 0.3), cab2-off, eq-bypassed, popup (cabinet 1's
//           selector popup open, painted over the whole 992 x 720 window)
namespace
{
using Setter = std::map<juce::String, float>;

struct State
{
    const char* page;
    const char* name;
    Setter values;
    bool openCard = false, mono = false;
};

Setter cabValues (Setter changes)
{
    Setter values {{"cab1On", 1}, {"cab2On", 1}, {"cabEqBypass", 0}, {"unmudOn", 1}, {"cabBlend", 0.3f}, {"shortRoomMix", 0.35f}};

    for (const auto& [id, v] : changes)
        values[id] = v;

    return values;
}

void runMessageLoop (int ms)
{
    for (int t = 0; t < ms; t += 10)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (10);
    }
}

/** The cabs page inside a window the editor's size, refreshed as the editor does; with `popup`, its
    first selector's popup open over it (the call-out is a child of the window). */
juce::Image paintCabs (VortaneAudioProcessor& processor, bool popup)
{
    zelvox::ui::MasterKnobLookAndFeel knobs;
    juce::Component window;
    window.setSize (992, 720);
    CabView page (processor, &knobs);
    window.addAndMakeVisible (page);
    page.setBounds (0, 144, 992, 576);
    page.applyBlendForEnabledCabs();
    page.updateEqButton();
    page.updateEqCardState();

    if (popup)
    {
        window.addToDesktop (0);
        window.setVisible (true);
        page.getSelector (1)->showCabMenu();
    }

    runMessageLoop (400);

    if (auto* box = zelvox::presets::getTrackedCallout().getComponent())
        box->setAlpha (1.0f); // as it stands once its fade-in is over

    auto& target = popup ? window : static_cast<juce::Component&> (page);
    juce::Image image (juce::Image::ARGB, target.getWidth(), target.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    target.paintEntireComponent (g, true);
    zelvox::presets::dismissTrackedCallout();
    runMessageLoop (20);
    return image;
}

const std::vector<State>& states()
{
    static const std::vector<State> all = {
        {"amp", "7170-on", {{"channelSwitch", 1}, {"tabBypassAmp", 0}}},
        {"amp", "7170-bypassed", {{"channelSwitch", 1}, {"tabBypassAmp", 1}}},
        {"amp", "777-on", {{"channelSwitch", 0}, {"tabBypassAmp", 0}}},
        {"amp", "777-bypassed", {{"channelSwitch", 0}, {"tabBypassAmp", 1}}},
        {"amp", "7170-card", {{"channelSwitch", 1}, {"amp7170PowerAmp6L6", 0}, {"safeMode", 1}}, true},
        {"amp", "777-card", {{"channelSwitch", 0}, {"kleanHPF", 1}}, true},
        {"pedals", "all-off", {{"dynaCompMode", 0}, {"tsDriveMode", 0}, {"vorOn", 0}}},
        {"pedals", "all-on",
         {{"dynaCompMode", 1}, {"tsDriveMode", 1}, {"vorOn", 1}, {"overdrivePedalVintageMode", 0}}},
        {"pedals", "vintage", {{"overdrivePedalVintageMode", 1}, {"compPedalCompression", 10}, {"vorFreq", 0}}},
        {"rack", "defaults", {}},
        {"rack", "all-on",
         {{"delayRackOn", 1},
          {"reverbRackOn", 1},
          {"chorusRackOn", 1},
          {"delayRackSync", 1},
          {"delayRackModMode", 1},
          {"delayRackStereoMode", 0},
          {"chorusRackPrePost", 0}}},
        {"rack", "mono", {{"delayRackStereoMode", 1}}, false, true},
        {"rack", "synced", {{"delayRackSync", 1}, {"reverbRackDecay", 1}, {"delayRackFeedback", 1.5f}}},
        {"cabs", "both-on", cabValues ({})},
        {"cabs", "cab2-off", cabValues ({{"cab2On", 0}})},
        {"cabs", "eq-bypassed", cabValues ({{"cabEqBypass", 1}})},
        {"cabs", "popup", cabValues ({}), true},
    };
    return all;
}

const State* findState (const juce::String& page, const juce::String& name)
{
    for (const auto& s : states())
        if (page == s.page && (name.isEmpty() || name == s.name))
            return &s;

    return nullptr;
}

juce::Image paintState (const State& state)
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    if (state.mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (layout);
    }

    // Every state starts from the parameters' own defaults (not the Default preset's values).
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    for (const auto& [id, plain] : state.values)
        if (auto* p = tree.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));

    std::unique_ptr<TabView> page;
    const juce::String which (state.page);

    if (which == "cabs")
        return paintCabs (processor, state.openCard);

    if (which == "amp")
    {
        auto amp = std::make_unique<AmpView> (processor);
        amp->setBounds (0, 0, 992, 576);

        if (state.openCard)
            amp->toggleAdvancedPanel();

        page = std::move (amp);
    }
    else if (which == "pedals")
    {
        page = std::make_unique<PedalsView> (processor);
        page->setBounds (0, 0, 992, 576);
    }
    else
    {
        auto rack = std::make_unique<SFXView> (processor);
        rack->setBounds (0, 0, 992, 576);
        rack->bindDelayTimeKnob();
        rack->updateStereoModeSwitch();
        rack->resized();
        page = std::move (rack);
    }

    // The toggles fade to the state their attachments gave them (250 ms): paint once they have.
    juce::Thread::sleep (300);
    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
    juce::Graphics g (image);
    page->paintEntireComponent (g, true);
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
    juce::String page, stateName, out, allDir;

    for (int i = 1; i + 1 < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--page")
            page = argv[++i];
        else if (arg == "--state")
            stateName = argv[++i];
        else if (arg == "--out")
            out = argv[++i];
        else if (arg == "--all")
            allDir = argv[++i];
    }

   #if JUCE_LINUX
    // A window on a virtual display can raise protocol errors that would otherwise end the process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
   #endif

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (allDir.isNotEmpty())
    {
        const auto dir = cwd.getChildFile (allDir);
        dir.createDirectory();

        for (const auto& s : states())
        {
            const auto file = dir.getChildFile (juce::String (s.page) + "-" + s.name + ".png");

            if (!writePng (paintState (s), file))
            {
                std::cerr << "page_snapshot: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << "\n";
        }

        return 0;
    }

    const auto* state = findState (page, stateName);

    if (state == nullptr || out.isEmpty())
    {
        std::cerr << "usage: page_snapshot --page amp|pedals|cabs|rack [--state NAME] --out FILE.png\n"
                     "       page_snapshot --all DIR\n";
        return 2;
    }

    const auto file = cwd.getChildFile (out);

    if (!writePng (paintState (*state), file))
    {
        std::cerr << "page_snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
