// Every picture the editor draws is an embedded PNG looked up by resource name, and every control is
// placed at a fixed rectangle over its picture: a missing, misnamed, undecodable or mis-sized image
// would silently lose a control its bounds. One table holds every image of the product.

#include "EmbeddedResources.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace
{
/** What the image must look like at its corners. */
enum class Ground
{
    opaque, // a background: drawn over the whole page, no holes
    clear,  // a face or cap drawn over a background: nothing outside the part itself
    any     // a lit overlay or icon: either form works
};

struct ImageCase
{
    const char* resource;
    int width;
    int height;
    Ground ground;
};

// clang-format off
const ImageCase imageCases[] = {
    // top bar: drawn at two thirds of these sizes (the background covers the 992 x 720 editor)
    { "VOR_Z0_BG_png",               1488, 1080, Ground::opaque },
    { "zelvox_logo_png",              189,   64, Ground::any },
    { "TUNER_ICON_png",                60,   60, Ground::any },
    { "VOR_ICON_PED_OFF_png",          72,   48, Ground::any },
    { "VOR_ICON_PED_ON_png",           72,   48, Ground::any },
    { "VOR_ICON_AMP_OFF_png",          96,   48, Ground::any },
    { "VOR_ICON_AMP_ON_png",           96,   48, Ground::any },
    { "VOR_ICON_CAB_OFF_png",          72,   48, Ground::any },
    { "VOR_ICON_CAB_ON_png",           72,   48, Ground::any },
    { "VOR_ICON_SFX_OFF_png",          96,   48, Ground::any },
    { "VOR_ICON_SFX_ON_png",           96,   48, Ground::any },

    // amp page
    { "VOR_AMP_KLEAN_BG_png",        1984, 1152, Ground::opaque },
    { "VOR_AMP_6505_BG_png",         1984, 1152, Ground::opaque },
    { "VOR_AMP_KLEAN_KNOB_png",        72,   72, Ground::clear },
    { "VOR_AMP_6505_KNOB_png",         72,   72, Ground::clear },
    { "VOR_6505_POWER_ON_png",        288,  224, Ground::any },
    { "VOR_6505_ALL_ON_png",          288,  224, Ground::any },
    { "VOR_AMP_KLEAN_LED_png",        256,  320, Ground::any },
    { "VOR_KLEAN_ICON_png",           120,   60, Ground::any },
    { "VOR_7170_ICON_png",            120,   60, Ground::any },

    // pedals page
    { "VOR_PEDALS_BG_png",           1984, 1152, Ground::opaque },
    { "VOR_PEDALS_CMP_KNOB_png",      121,  121, Ground::clear },
    { "VOR_PEDALS_OD_KNOB_png",       121,  121, Ground::clear },
    { "VOR_PEDALS_S_KNOB_png",        121,  121, Ground::clear },
    { "VOR_PEDALS_CMP_LED_png",       112,  128, Ground::any },
    { "VOR_PEDALS_OD_LED_png",        128,  128, Ground::any },
    { "VOR_PEDALS_S_LED_png",         160,  160, Ground::any },
    { "VOR_PEDALS_CMP_TOGGLE_png",     96,   96, Ground::any },
    { "VOR_PEDALS_OD_TOGGLE_png",      96,   96, Ground::any },
    { "VOR_PEDALS_S_TOGGLE_png",       96,   96, Ground::any },
    { "VOR_PEDALS_OD_SWITCH_png",      96,   96, Ground::any },

    // cabs page: the background and the two LEDs at twice their drawn size
    { "CAB_BG_png",                  1984, 1152, Ground::opaque },
    { "CAB_SLIDER_GREEN_png",         300,  300, Ground::clear },
    { "CAB_SLIDER_WHITE_png",         300,  300, Ground::clear },
    { "CAB_SLIDER_PINK_png",          300,  300, Ground::clear },
    { "CAB_SLIDER_OFF_png",           300,  300, Ground::clear },
    { "CAB_EQLED_ON_png",             224,  192, Ground::any },
    { "CAB_KESTLLED_ON_png",          224,  192, Ground::any },

    // rack page
    { "VOR_RACK_BG_png",             1984, 1152, Ground::opaque },
    { "VOR_RACK_REV_SWITCH_ON_png",   128,  160, Ground::any },
    { "VOR_RACK_DLY_SWITCH_ON_png",   128,  160, Ground::any },
    { "VOR_RACK_CHO_SWITCH_ON_png",   128,  160, Ground::any },
    { "VOR_RACK_DLY_SWITCH_MS_png",   128,  160, Ground::any },
    { "VOR_RACK_DLY_LED_SYNC_ON_png", 160,  160, Ground::any },
    { "VOR_RACK_DLY__CHO_png",        160,  160, Ground::any },
    { "VOR_RACK_DLY__VIB_png",        160,  160, Ground::any },
    { "VOR_RACK_CHO_LED_ON_png",      160,  160, Ground::any },
    { "VOR_RACK_DLY_KNOB_png",        120,  120, Ground::clear },
    { "VOR_RACK_REV_KNOB_png",        120,  120, Ground::clear },
    { "VOR_RACK_CHO_KNOB_png",        120,  120, Ground::clear },
};
// clang-format on

void PrintTo (const ImageCase& c, std::ostream* os)
{
    *os << c.resource;
}

class EmbeddedImage : public ::testing::TestWithParam<ImageCase>
{
};

juce::Image decodeResource (const char* name, bool& isPng)
{
    size_t size = 0;
    const auto* data = EmbeddedResources::getEmbeddedResource (name, size);
    isPng = false;

    if (data == nullptr || size == 0)
        return {};

    juce::MemoryInputStream stream (data, size, false);
    juce::PNGImageFormat png;
    isPng = png.canUnderstand (stream);
    stream.setPosition (0);

    // The editor loads its pictures through the image cache; decode the same way.
    return juce::ImageCache::getFromMemory (data, (int) size);
}

TEST_P (EmbeddedImage, decodesAsAPngOfItsDrawnSize)
{
    const auto& c = GetParam();
    bool isPng = false;
    const auto image = decodeResource (c.resource, isPng);

    ASSERT_TRUE (image.isValid()) << c.resource << " is missing or does not decode";
    EXPECT_TRUE (isPng) << c.resource << " is not a PNG";
    EXPECT_EQ (image.getWidth(), c.width) << c.resource;
    EXPECT_EQ (image.getHeight(), c.height) << c.resource;

    if (c.ground == Ground::any)
        return;

    const juce::Point<int> corners[] = {
        {0, 0}, {image.getWidth() - 1, 0}, {0, image.getHeight() - 1}, {image.getWidth() - 1, image.getHeight() - 1}};

    for (auto p : corners)
    {
        const auto alpha = image.getPixelAt (p.x, p.y).getAlpha();

        if (c.ground == Ground::opaque)
        {
            EXPECT_EQ (alpha, 255) << c.resource << " has a hole at " << p.toString();
        }
        else
        {
            EXPECT_EQ (alpha, 0) << c.resource << " is not transparent at " << p.toString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EditorArtwork, EmbeddedImage, ::testing::ValuesIn (imageCases),
                          [] (const ::testing::TestParamInfo<ImageCase>& p) { return std::string (p.param.resource); });

TEST (EditorArtwork, embedsNoImageOutsideTheTable)
{
    // A PNG with a misspelt file name would be embedded under a name no code looks up, while the
    // control that wanted it loses its bounds.
    std::set<std::string> known;
    for (const auto& c : imageCases)
        known.insert (c.resource);

    for (int i = 0; i < EmbeddedResources::getNumResources(); ++i)
    {
        const std::string name (EmbeddedResources::getResourceName (i));
        if (name.size() > 4 && name.compare (name.size() - 4, 4, "_png") == 0)
        {
            EXPECT_EQ (known.count (name), 1u) << name << " is embedded but no control draws it";
        }
    }
}

struct FontCase
{
    const char* resource;
    const char* family;
    const char* style;
};

void PrintTo (const FontCase& c, std::ostream* os)
{
    *os << c.resource;
}

class EmbeddedFont : public ::testing::TestWithParam<FontCase>
{
};

TEST_P (EmbeddedFont, loadsAsItsTypefaceWithGlyphs)
{
    const auto& c = GetParam();
    size_t size = 0;
    const auto* data = EmbeddedResources::getEmbeddedResource (c.resource, size);
    ASSERT_NE (data, nullptr) << c.resource << " is not embedded";

    const auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    ASSERT_NE (typeface, nullptr) << c.resource << " does not load";

    // The weight is what distinguishes the three Montserrat files: a swapped file still loads.
    EXPECT_EQ (typeface->getName(), juce::String (c.family)) << c.resource;
    EXPECT_EQ (typeface->getStyle(), juce::String (c.style)) << c.resource;

    // Every glyph of the legends the editor writes must come from the file itself (fallback is off).
    const juce::String text ("INPUT0-9kHz%");
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (text, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), text.length()) << c.resource;

    for (int i = 0; i < glyphs.size(); ++i)
    {
        juce::Path outline;
        typeface->getOutlineForGlyph (glyphs[i], outline);
        EXPECT_FALSE (outline.isEmpty()) << c.resource << " has no glyph for " << text.substring (i, i + 1);
    }
}

INSTANTIATE_TEST_SUITE_P (EditorFonts, EmbeddedFont,
                          ::testing::Values (FontCase{"MontserratMedium_ttf", "Montserrat", "Medium"},
                                             FontCase{"MontserratLight_ttf", "Montserrat", "Light"},
                                             FontCase{"MontserratBold_ttf", "Montserrat", "Bold"},
                                             FontCase{"JostBlack_ttf", "Jost", "Black"}),
                          [] (const ::testing::TestParamInfo<FontCase>& p) { return std::string (p.param.resource); });
} // namespace
