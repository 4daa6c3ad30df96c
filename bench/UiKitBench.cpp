#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/ScaledImageCache.h"
#include "UI/Kit/TabView.h"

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

// The same card composited from the image it keeps: one copy of its pixels per paint.
void BM_CardImageComposited992x576 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image target (juce::Image::ARGB, 1100, 700, true);
    juce::Graphics g (target);
    zelvox::ui::CardImage card;
    card.draw (g, {50.0f, 50.0f, 992.0f, 576.0f}, {});

    for (auto _ : state)
        card.draw (g, {50.0f, 50.0f, 992.0f, 576.0f}, {});
}
BENCHMARK (BM_CardImageComposited992x576)->Unit (benchmark::kMillisecond);

// A page's 2x background onto the 992 x 576 page: resampled on every paint, or copied from the copy
// kept at the drawn size.
void BM_PageBackgroundResampledEachPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto background = loadEmbeddedImage ("VOR_RACK_BG_png");
    juce::Image target (juce::Image::RGB, 992, 576, true);
    juce::Graphics g (target);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (auto _ : state)
        g.drawImage (background, target.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
BENCHMARK (BM_PageBackgroundResampledEachPaint)->Unit (benchmark::kMillisecond);

void BM_PageBackgroundFromKeptCopy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto background = loadEmbeddedImage ("VOR_RACK_BG_png");
    juce::Image target (juce::Image::RGB, 992, 576, true);
    juce::Graphics g (target);
    zelvox::ui::ScaledImageCache copy;
    copy.draw (g, background, target.getBounds().toFloat());

    for (auto _ : state)
        copy.draw (g, background, target.getBounds().toFloat());
}
BENCHMARK (BM_PageBackgroundFromKeptCopy)->Unit (benchmark::kMillisecond);

// A knob face (2x artwork) turned into a 64-pixel knob: turned and resampled on every paint, or
// copied from the turned copy a knob at rest keeps.
void BM_KnobFaceTurnedEachPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto face = loadEmbeddedImage ("VOR_RACK_REV_KNOB_png");
    juce::Image target (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (target);
    const juce::Rectangle<float> area (16.0f, 16.0f, 64.0f, 64.0f);

    for (auto _ : state)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (1.2f, area.getCentreX(), area.getCentreY()));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (face, area, juce::RectanglePlacement::stretchToFit);
    }
}
BENCHMARK (BM_KnobFaceTurnedEachPaint)->Unit (benchmark::kMicrosecond);

void BM_KnobFaceFromKeptCopy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto face = loadEmbeddedImage ("VOR_RACK_REV_KNOB_png");
    juce::Image target (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (target);
    const juce::Rectangle<float> area (16.0f, 16.0f, 64.0f, 64.0f);
    zelvox::ui::ScaledImageCache copy;

    for (auto _ : state)
        copy.drawTurned (g, face, area, 1.2f);
}
BENCHMARK (BM_KnobFaceFromKeptCopy)->Unit (benchmark::kMicrosecond);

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

// The same tick at rest: 200 tracked components, every level at its target, no flash or transition.
void BM_AnimationRegistriesStepAtRest200 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component root;
    std::vector<std::unique_ptr<juce::Component>> children;

    for (int i = 0; i < 200; ++i)
    {
        children.push_back (std::make_unique<juce::Component>());
        root.addAndMakeVisible (*children.back());
        zelvox::ui::trackHover (*children.back(), true);
    }

    zelvox::ui::stepHoverLevels (1.0f / 60.0f);

    for (auto _ : state)
    {
        zelvox::ui::stepHoverLevels (1.0f / 60.0f);
        zelvox::ui::repaintActiveClickFlashes();
        zelvox::ui::repaintActiveTransitions();
        benchmark::DoNotOptimize (zelvox::ui::areAnimationsRunning());
    }

    zelvox::ui::purgeAnimationRegistries (root);
}
BENCHMARK (BM_AnimationRegistriesStepAtRest200)->Unit (benchmark::kMicrosecond);
} // namespace
