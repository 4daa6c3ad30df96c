#pragma once

#include "Standalone/StandaloneTestSupport.h"
#include "UI/Support/GuiTestSupport.h"

#include "Standalone/StandaloneContent.h"
#include "Standalone/ZelStandaloneWindow.h"

#include <gtest/gtest.h>

/** The application's window on offline devices, over settings the test can arrange first (the
    holder is built when the window is). */
struct StandaloneWindowRig
{
    explicit StandaloneWindowRig (std::vector<OfflineDeviceSpec> devices = { fourInTwoOutDevice() })
        : deviceSpecs (std::move (devices))
    {
    }

    ~StandaloneWindowRig()
    {
        window.reset();
        vortane::uitest::dispatchFor (20);
    }

    void open()
    {
        window = std::make_unique<juce::vortane_standalone::ZelStandaloneWindow> ("VORTANE", juce::Colours::black,
                                                                                 makeOfflineHolder (settings, deviceSpecs));
        window->setVisible (true);
        vortane::uitest::dispatchFor (30);
    }

    juce::vortane_standalone::StandaloneContent& content() { return *window->getContent(); }
    Holder& holder() { return window->getPluginHolder(); }
    OfflineAudioIODevice& device() { return *currentOfflineDevice (holder().deviceManager); }

    std::vector<OfflineDeviceSpec> deviceSpecs;
    juce::PropertySet settings;
    std::unique_ptr<juce::vortane_standalone::ZelStandaloneWindow> window;
};

/** Writes a PNG for a person to look at into the build folder's standalone-screenshots, wherever
    the tests were started from. */
inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VORTANE_STANDALONE_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
