/*
 * Pins the kit's palette, embedded fonts and global look-and-feel to fixed values. Each typeface
 * getter returns a reference to one shared pointer, a factory wraps that typeface in a font of the
 * wanted height, and the look-and-feel maps fonts without a typeface onto the same faces.
 * Typefaces are therefore compared by address and not by name.
 */
#include "UI/Support/GuiTestSupport.h"

#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/ZelGlobalLNF.h"

namespace
{
using namespace zelvox::ui;

TEST (KitPalette, ColoursHoldTheirArgbValues)
{
    const struct
    {
        const juce::Colour& colour;
        juce::uint32 argb;
    } cases[] = {
        {controlBodyColour(), 0xFF383838}, {controlHoverColour(), 0xFF4C4C4C}, {controlOutlineColour(), 0xFF7A7A7A},
        {editorShadeColour(), 0xFF161616}, {sliderTrackColour(), 0xFF2D2D2D},  {offRedColour(), 0xFFD90429},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb);
}

TEST (KitPalette, HashSignIsIgnoredWhenParsing)
{
    EXPECT_EQ (colourFromArgbString ("#FF383838"), colourFromArgbString ("FF383838"));
    // The eight digits are alpha, red, green and blue, so this is the off-red at alpha 0x80.
    EXPECT_EQ (colourFromArgbString ("#80D90429").getARGB(), 0x80D90429u);
    EXPECT_EQ (aaxAutomationParameterProperty().toString(), "zelAaxAutomationParameter");
}

struct FaceCase
{
    const char* name;
    // Returns a reference, which lets a test compare the address of the pointer itself as well as
    // the typeface behind it.
    const juce::Typeface::Ptr& (*getter)();
    juce::Font (*factory) (float);
    const char* resource;
    size_t bytes;
};

const FaceCase faces[] = {
    {"Medium", getSharedMontserratMediumTypeface, makeMontserratMediumFont, "MontserratMedium_ttf", 330872},
    {"Light", getSharedMontserratLightTypeface, makeMontserratLightFont, "MontserratLight_ttf", 330888},
    {"Bold", getSharedMontserratBoldTypeface, makeMontserratBoldFont, "MontserratBold_ttf", 335788},
    {"Jost", getSharedJostBlackTypeface, makeJostBlackFont, "JostBlack_ttf", 61692},
};

TEST (KitFonts, EachFaceLoadsOnceAndItsFactoryFontUsesIt)
{
    for (const auto& f : faces)
    {
        SCOPED_TRACE (f.name);
        const auto& face = f.getter();
        ASSERT_NE (face, nullptr);
        // The same address on a second call shows that the face is loaded once and then shared.
        EXPECT_EQ (&f.getter(), &face);
        EXPECT_EQ (f.getter().get(), face.get());

        const auto font = f.factory (18.0f);
        EXPECT_FLOAT_EQ (font.getHeight(), 18.0f);
        EXPECT_EQ (font.getTypefacePtr().get(), face.get());
        // A resized copy has to keep the embedded face; otherwise text scaled by a caller would
        // change its typeface.
        EXPECT_EQ (font.withHeight (33.0f).getTypefacePtr().get(), face.get());
    }
}

TEST (KitFonts, BoldStaysBoldWithAndWithoutItsTypeface)
{
    EXPECT_TRUE (makeMontserratBoldFont (18.0f).isBold());
    EXPECT_FALSE (makeMontserratMediumFont (18.0f).isBold());

    // Without a typeface the font falls back to the default sans serif but keeps the requested
    // height and weight.
    const auto fallback = makeFontFromTypeface (nullptr, 18.0f, true);
    EXPECT_TRUE (fallback.isBold());
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 18.0f);
    EXPECT_FALSE (makeFontFromTypeface (nullptr, 12.0f, false).isBold());
}

// A look-and-feel that would hand every font a system face: a factory font must never ask it.
struct SystemFaceLookAndFeel : juce::LookAndFeel_V4
{
    // Counts each lookup and still returns a usable face, so a stray lookup shows up as a number
    // and not as a failed drawing.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        ++asked;
        return juce::Font::getDefaultTypefaceForFont (font);
    }

    int asked = 0;
};

TEST (KitFonts, FactoryFontsNeverConsultTheTypefaceLookup)
{
    SystemFaceLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    // A cached face could hide a lookup, so the cache is emptied before drawing.
    juce::Typeface::clearTypefaceCache();

    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);

        for (const auto& f : faces)
        {
            g.setFont (f.factory (20.0f));
            // Making a font may not need its typeface yet; drawing text does, so a missing one
            // would be looked up here.
            g.drawText ("Gain 12 dB", 0, 0, 200, 40, juce::Justification::centred);
        }
    }

    // lnf is local, so the default is put back before it goes out of scope. Clearing the cache
    // keeps faces resolved meanwhile from reaching later tests.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    EXPECT_EQ (lnf.asked, 0);
}

TEST (ZelGlobalLNF, MapsFontsWithoutTypefaceOntoTheEmbeddedFaces)
{
    zelvox::presets::ZelGlobalLNF lnf;

    // In the first case bold wins over the word Light in the name. Plain fonts with Light in their
    // name get the Light face, the other names get Medium, and the factory fonts at the end keep
    // the typeface they carry.
    const struct
    {
        juce::Font font;
        const juce::Typeface::Ptr& expected;
    } cases[] = {
        {juce::Font ("Montserrat Light", 18.0f, juce::Font::bold), getSharedMontserratBoldTypeface()},
        {juce::Font ("Montserrat Light", 18.0f, juce::Font::plain), getSharedMontserratLightTypeface()},
        {juce::Font ("Some Light Face", 18.0f, juce::Font::plain), getSharedMontserratLightTypeface()},
        {juce::Font ("Montserrat Medium", 18.0f, juce::Font::plain), getSharedMontserratMediumTypeface()},
        {juce::Font ("DejaVu Serif", 12.0f, juce::Font::plain), getSharedMontserratMediumTypeface()},
        {juce::Font (14.0f), getSharedMontserratMediumTypeface()},
        {makeJostBlackFont (18.0f), getSharedJostBlackTypeface()},
        {makeMontserratLightFont (18.0f), getSharedMontserratLightTypeface()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.font.getTypefaceName() + " " + c.font.getTypefaceStyle());
        EXPECT_EQ (lnf.getTypefaceForFont (c.font).get(), c.expected.get());
    }
}

TEST (ZelGlobalLNF, FixedFontsAndColours)
{
    zelvox::presets::ZelGlobalLNF lnf;
    juce::TextButton tall, small;
    tall.setSize (100, 40);
    small.setSize (100, 12);

    for (auto* b : {&tall, &small})
    {
        // Buttons 40 and 12 px high get the same 15 px font, so the text does not scale with the
        // button.
        const auto font = lnf.getTextButtonFont (*b, b->getHeight());
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
        EXPECT_EQ (font.getTypefacePtr().get(), getSharedMontserratMediumTypeface().get());
    }

    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 21.0f);
    EXPECT_EQ (lnf.getPopupMenuFont().getTypefacePtr().get(), getSharedMontserratLightTypeface().get());

    juce::Label label ({}, "x");
    label.setFont (juce::Font (31.0f));
    // A label keeps the height of its own font here, where the dialog look-and-feel imposes a
    // fixed one.
    EXPECT_FLOAT_EQ (lnf.getLabelFont (label).getHeight(), 31.0f);

    EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId).getARGB(), 0xFFF2F0E9u);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xFF4C4C4Cu);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xFF1C1C1Cu);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF2D2D2Du);
    // An ARGB value of 0 is fully transparent: a text editor has no outline until focus turns it
    // white, and a text button has no fill.
    EXPECT_EQ (lnf.findColour (juce::TextEditor::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::white);
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId).getARGB(), 0u);
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
}
} // namespace
