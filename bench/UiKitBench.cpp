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

// A piece of embedded artwork and a canvas to paint it on.
struct ArtworkScene
{
    ArtworkScene (const char* resource, juce::Image::PixelFormat format, int width, int height) :
        art (loadEmbeddedImage (resource)), target (format, width, height, true), g (target)
    {
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image art, target;
    juce::Graphics g;
};

// A page's 2x background onto the 992 x 576 page: resampled on every paint, or copied from the copy
// kept at the drawn size.
void BM_PageBackgroundResampledEachPaint (benchmark::State& state)
{
    ArtworkScene scene ("VOR_RACK_BG_png", juce::Image::RGB, 992, 576);
    scene.g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (auto _ : state)
        scene.g.drawImage (scene.art, {992.0f, 576.0f}, juce::RectanglePlacement::stretchToFit);
}
BENCHMARK (BM_PageBackgroundResampledEachPaint)->Unit (benchmark::kMillisecond);

void BM_PageBackgroundFromKeptCopy (benchmark::State& state)
{
    ArtworkScene scene ("VOR_RACK_BG_png", juce::Image::RGB, 992, 576);
    zelvox::ui::ScaledImageCache copy;

    for (auto _ : state)
        copy.draw (scene.g, scene.art, {992.0f, 576.0f});
}
BENCHMARK (BM_PageBackgroundFromKeptCopy)->Unit (benchmark::kMillisecond);

// A knob face (2x artwork) turned into a 64-pixel knob: turned and resampled on every paint, or
// copied from the turned copy a knob at rest keeps.
constexpr float knobAngle = 1.2f;
const juce::Rectangle<float> knobArea (16.0f, 16.0f, 64.0f, 64.0f);

void BM_KnobFaceTurnedEachPaint (benchmark::State& state)
{
    ArtworkScene scene ("VOR_RACK_REV_KNOB_png", juce::Image::ARGB, 96, 96);

    for (auto _ : state)
    {
        const juce::Graphics::ScopedSaveState saved (scene.g);
        scene.g.addTransform (
            juce::AffineTransform::rotation (knobAngle, knobArea.getCentreX(), knobArea.getCentreY()));
        scene.g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        scene.g.drawImage (scene.art, knobArea, juce::RectanglePlacement::stretchToFit);
    }
}
BENCHMARK (BM_KnobFaceTurnedEachPaint)->Unit (benchmark::kMicrosecond);

void BM_KnobFaceFromKeptCopy (benchmark::State& state)
{
    ArtworkScene scene ("VOR_RACK_REV_KNOB_png", juce::Image::ARGB, 96, 96);
    zelvox::ui::ScaledImageCache copy;

    for (auto _ : state)
        copy.drawTurned (scene.g, scene.art, knobArea, knobAngle);
}
BENCHMARK (BM_KnobFaceFromKeptCopy)->Unit (benchmark::kMicrosecond);

// One editor tick over 200 tracked components: hover step plus the two sweeps, with running flashes
// and transitions on a quarter of them.
// 200 hover-tracked components under one root, every fourth one flashing and in a long transition
// when asked; their entries go with the root.
struct TrackedComponents
{
    explicit TrackedComponents (bool animateSome)
    {
        for (int i = 0; i < 200; ++i)
        {
            children.push_back (std::make_unique<juce::Component>());
            root.addAndMakeVisible (*children.back());
            zelvox::ui::trackHover (*children.back(), true);

            if (animateSome && i % 4 == 0)
            {
                zelvox::ui::triggerClickFlash (*children.back());
                zelvox::ui::startColourTransition (*children.back(), juce::Colours::red, juce::Colours::blue,
                                                   1000000);
            }
        }
    }

    ~TrackedComponents() { zelvox::ui::purgeAnimationRegistries (root); }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component root;
    std::vector<std::unique_ptr<juce::Component>> children;
};

void stepOnce()
{
    zelvox::ui::stepHoverLevels (1.0f / 60.0f);
    zelvox::ui::repaintActiveClickFlashes();
    zelvox::ui::repaintActiveTransitions();
}

void BM_AnimationRegistriesStep200 (benchmark::State& state)
{
    const TrackedComponents components (true);

    for (auto _ : state)
        stepOnce();
}
BENCHMARK (BM_AnimationRegistriesStep200)->Unit (benchmark::kMicrosecond);

// The same tick at rest: 200 tracked components, every level at its target, no flash or transition.
void BM_AnimationRegistriesStepAtRest200 (benchmark::State& state)
{
    const TrackedComponents components (false);
    stepOnce();

    for (auto _ : state)
    {
        stepOnce();
        benchmark::DoNotOptimize (zelvox::ui::areAnimationsRunning());
    }
}
BENCHMARK (BM_AnimationRegistriesStepAtRest200)->Unit (benchmark::kMicrosecond);
} // namespace
