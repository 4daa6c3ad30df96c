#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/Card.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// The largest card of the editor (a page, 992 x 576) with the first default shadow layer: one cache
// miss builds and blurs the image. Each iteration blurs afresh (makeShadowImage bypasses the cache).
void BM_CardShadowCacheMiss992x576 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const zelvox::ui::CardStyle style;
    const int w = 992 + 2 * (int) style.shadow1Spread, h = 576 + 2 * (int) style.shadow1Spread;

    for (auto _ : state)
    {
        auto image = zelvox::ui::makeShadowImage (w, h, style.cornerRadius, style.shadow1Colour, style.shadow1Blur);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_CardShadowCacheMiss992x576)->Unit (benchmark::kMillisecond);

// Painting the same card again: the shadows come from the cache and only composite.
void BM_CardFromCache992x576 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image target (juce::Image::ARGB, 1100, 700, true);
    juce::Graphics g (target);
    zelvox::ui::drawCard (g, {50.0f, 50.0f, 992.0f, 576.0f}, {});

    for (auto _ : state)
        zelvox::ui::drawCard (g, {50.0f, 50.0f, 992.0f, 576.0f}, {});
}
BENCHMARK (BM_CardFromCache992x576)->Unit (benchmark::kMillisecond);

// One editor tick over 200 tracked components: hover step plus the two sweeps, with running flashes
// and transitions on a quarter of them.
void BM_AnimationRegistriesStep200 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component root;
    std::vector<std::unique_ptr<juce::Component>> children;

    for (int i = 0; i < 200; ++i)
    {
        children.push_back (std::make_unique<juce::Component>());
        root.addAndMakeVisible (*children.back());
        zelvox::ui::trackHover (*children.back(), true);

        if (i % 4 == 0)
        {
            zelvox::ui::triggerClickFlash (*children.back());
            zelvox::ui::startColourTransition (*children.back(), juce::Colours::red, juce::Colours::blue, 1000000);
        }
    }

    for (auto _ : state)
    {
        zelvox::ui::stepHoverLevels (1.0f / 60.0f);
        zelvox::ui::repaintActiveClickFlashes();
        zelvox::ui::repaintActiveTransitions();
    }

    zelvox::ui::purgeAnimationRegistries (root);
}
BENCHMARK (BM_AnimationRegistriesStep200)->Unit (benchmark::kMicrosecond);
} // namespace
