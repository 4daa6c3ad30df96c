/*
 * Draws the turning knob faces and covering images of the pages and carries control changes to
 * plug-in parameters. The drawing helpers skip an invalid image and otherwise draw directly or
 * through a ScaledImageCache, which for a knob is looked up on the slider itself. Parameter writes
 * go out between begin and end gesture calls, either as one complete gesture or as a gesture held
 * open across a drag until dragEnded() closes it.
 */
#include "UI/Pages/PageControls.h"

#include "EmbeddedResources.h"

namespace vortane::pages
{
EmbeddedData embeddedData (const char* resourceName)
{
    EmbeddedData d;
    d.data = EmbeddedResources::getEmbeddedResource (resourceName, d.size);
    return d;
}

// The slider does not take ownership of lookAndFeel, so it must outlive its use by the knob.
void setUpRotaryKnob (InteractiveSlider& knob, juce::LookAndFeel& lookAndFeel)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setLookAndFeel (&lookAndFeel);
}

void drawTurnedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float angle)
{
    if (!image.isValid())
        return;

    // Restores the transform and resampling quality on return, so later drawing is not turned as
    // well.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

void drawTurnedImage (juce::Graphics& g, zelvox::ui::ScaledImageCache& cache, const juce::Image& image,
                      juce::Rectangle<float> area, float angle)
{
    if (!image.isValid())
        return;

    cache.drawTurned (g, image, area, angle);
}

void drawCoveringImage (juce::Graphics& g, zelvox::ui::ScaledImageCache& cache, const juce::Image& image,
                        juce::Rectangle<float> area)
{
    if (!image.isValid())
        return;

    // Keeps the image's proportions and lets it overflow: a 200 x 100 image in a 100 x 100 area
    // stays 200 x 100 and sticks out 50 on the left and right. Nothing here clips the excess.
    const auto covered = juce::RectanglePlacement (juce::RectanglePlacement::centred |
                                                   juce::RectanglePlacement::fillDestination)
                             .appliedTo (image.getBounds().toFloat(), area);
    cache.draw (g, image, covered);
}

zelvox::ui::ScaledImageCache& knobFaceCopy (juce::Slider& knob)
{
    static const juce::Identifier id ("knobFaceCopy");
    return zelvox::ui::ScaledImageCache::forComponent (knob, id);
}

void TurningFaceLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float startAngle, float endAngle, juce::Slider& slider)
{
    // Either source gives a 0 to 1 proportion of the sweep: from -2 to 2 radians, 0.75 turns the
    // face to 1.
    const auto proportion = angleFromValue ? (float) slider.valueToProportionOfLength (slider.getValue()) : sliderPos;
    drawTurnedImage (g, knobFaceCopy (slider), image, juce::Rectangle<int> (x, y, width, height).toFloat(),
                     startAngle + proportion * (endAngle - startAngle));
}

bool flipAsOneGesture (juce::RangedAudioParameter* parameter)
{
    // The cast also fails for a null pointer, so false means nothing was sent.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) == nullptr)
        return false;

    const bool wasOn = parameter->getValue() >= 0.5f;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    parameter->endChangeGesture();
    return true;
}

//==============================================================================
GestureWriter::GestureWriter (juce::RangedAudioParameter& p, std::function<void (float)> followCallback) :
    parameter (p), follow (std::move (followCallback)), follower (
                                                            p,
                                                            [this] (float v)
                                                            {
                                                                // Calling an empty std::function would throw, so the
                                                                // callback may be left out.
                                                                if (follow)
                                                                    follow (v);
                                                            },
                                                            nullptr)
{
}

GestureWriter::~GestureWriter()
{
    dragEnded();
}

namespace
{
/** The normalised value a plain value lands on once the parameter has snapped it. */
float landingValue (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // With a 0 to 10 range in steps of 1, 3.4 lands on 0.3, which can be compared with getValue()
    // to drop writes that change nothing.
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.convertTo0to1 (plainValue)));
}
} // namespace

void GestureWriter::dragEnded()
{
    dragging = false;

    // Clearing the flag as it is read ends a gesture once at most, so repeated calls and the
    // destructor's call are harmless.
    if (std::exchange (open, false))
        parameter.endChangeGesture();
}

void GestureWriter::write (float plainValue)
{
    if (!dragging)
    {
        writeAsCompleteGesture (plainValue);
        return;
    }

    const float target = landingValue (parameter, plainValue);

    if (target == parameter.getValue())
        return;

    // Opened by the first value that differs, so a drag that changes nothing sends no gesture.
    if (!std::exchange (open, true))
        parameter.beginChangeGesture();

    parameter.setValueNotifyingHost (target);
}

void GestureWriter::writeAsCompleteGesture (float plainValue)
{
    // Closes a drag's gesture before the new one begins, so the two never nest. This happens even
    // if the value then proves unchanged.
    if (std::exchange (open, false))
        parameter.endChangeGesture();

    const float target = landingValue (parameter, plainValue);

    if (target == parameter.getValue())
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (target);
    parameter.endChangeGesture();
}
} // namespace vortane::pages
