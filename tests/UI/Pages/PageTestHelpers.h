#pragma once

#include "UI/Support/ProcessorGuiTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Checks that every page's binding table shares: a knob or a button drives exactly its parameter in
    one host gesture, and host automation of the parameter moves the control back. */
namespace vortane::uitest::pages
{
/** The knob spans the parameter's range and shows its value; a drag on it (through the window) writes
    that parameter only, in one gesture; host automation moves it. The knob must lie in `window`. */
void expectKnobBound (juce::Component& window, juce::Slider& knob, juce::RangedAudioParameter& parameter,
                      GestureRecorder& recorder, const juce::String& what);

/** A press on `target` (through the window) flips the parameter as one gesture and nothing else is
    written; host automation flips `shows` (the toggle that carries the state) both ways. */
void expectButtonBound (juce::Component& window, juce::Component& target, juce::Button& shows,
                        juce::RangedAudioParameter& parameter, GestureRecorder& recorder, const juce::String& what);

/** A page fixture: a fresh processor with every parameter at its default, the page built on it at
    (0, 0, 992, 576), and a gesture log. showPage puts the page on the display and clears the log. */
template <typename View>
class PageTest : public ProcessorGuiTest
{
protected:
    explicit PageTest (juce::AudioProcessor::WrapperType wrapper) : ProcessorGuiTest (wrapper)
    {
        setAllToDefaults();
        page = std::make_unique<View> (proc());
        page->setBounds (0, 0, 992, 576);
    }

    void showPage()
    {
        window = std::make_unique<DesktopWindow> (*page);
        recorder.clear();
    }

    GestureRecorder recorder{proc()};
    std::unique_ptr<View> page;
    std::unique_ptr<DesktopWindow> window;
};

/** The reference picture of a page: its background with overlays drawn into their rectangles. */
juce::Image pageReference (const char* backgroundResource,
                           std::initializer_list<std::pair<const char*, juce::Rectangle<int>>> overlays = {});
} // namespace vortane::uitest::pages
