/*
 * Edits the text of the shipped Default preset and passes it through the preset parser, builder,
 * number formatter and sorter, using the parameter tree of a real processor. The fixture turns
 * text into a ValueTree and back, so comparing successive builds shows whether the written form is
 * stable. A refusal appears as a false return with an invalid tree from the parser, and as empty
 * text from the builder. Since the edits are plain string replacements, the tests depend on the
 * exact layout of Default.zel.
 */
#include "ParameterIds.h"
#include "Presets/PresetDocument.h"
#include "StateDocument.h"
#include "Support/TestProcessor.h"

#include <random>

namespace
{
using namespace zelvox::presets;

// Climbs two levels from the fixtures folder and down into Resources, so moving the fixtures
// within the source tree breaks the lookup.
juce::File resourcesFolder()
{
    return juce::File (VORTANE_TEST_FIXTURES).getParentDirectory().getParentDirectory().getChildFile ("Resources");
}

// A file that can't be read gives an empty string, not an error, so a test that relies on the
// content should assert on it or on the parse result.
juce::String shippedDefaultText()
{
    return resourcesFolder().getChildFile ("Presets/Factory/Default.zel").loadFileAsString();
}

class PresetDocumentTest : public ProcessorFixture
{
protected:
    juce::AudioProcessorValueTreeState& tree() { return processor.getValueTreeState(); }

    // The byte count excludes the terminating zero, so the parser has to respect the length it is
    // given.
    bool parse (const juce::String& text, juce::ValueTree& out)
    {
        return parsePresetDocument (tree(), text.toRawUTF8(), text.getNumBytesAsUTF8(), out);
    }

    bool parses (const juce::String& text)
    {
        juce::ValueTree out;
        return parse (text, out);
    }

    // Empty text can mean that the parser refused the input or that the builder wrote nothing.
    // Callers that compare two results must first know that one of them is not empty, or two
    // failures would look equal.
    juce::String buildFrom (const juce::String& text)
    {
        juce::ValueTree document;
        return parse (text, document) ? buildPresetDocument (tree(), document) : juce::String();
    }

    /** The value a document holds for a parameter, in the parameter's own units. */
    static double valueIn (const juce::ValueTree& document, const char* id)
    {
        // A missing parameter yields an invalid child, whose property reads as 0. Expect a
        // non-zero value when using this helper, or a lost entry would pass.
        return (double) document.getChildWithProperty ("id", id).getProperty ("value");
    }
};

// Makes comparisons independent of the platform's line ending, as the golden text is matched with
// bare line feeds.
juce::String withoutCarriageReturns (const juce::String& text)
{
    return text.removeCharacters ("\r");
}

TEST_F (PresetDocumentTest, DefaultDocumentMatchesTheGoldenTextByteForByte)
{
    const auto golden = juce::File (VORTANE_TEST_FIXTURES).getChildFile ("preset-default.zel");
    juce::MemoryBlock expected;
    // Loaded as raw bytes, so no text decoding or newline conversion comes between the file and
    // the comparison.
    ASSERT_TRUE (golden.loadFileAsData (expected));

    const auto text = withoutCarriageReturns (buildFrom (shippedDefaultText()));

    EXPECT_EQ (text, juce::String::fromUTF8 ((const char*) expected.getData(), (int) expected.getSize()));
    // trimEnd drops the final newline, which would otherwise count as one more, empty line.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 108);
    EXPECT_TRUE (text.endsWith ("</VortaneParameters>\n"));
    EXPECT_FALSE (text.containsChar ('\r'));
}

TEST_F (PresetDocumentTest, BuildParseBuildGivesIdenticalText)
{
    // Fixed seeds make a failure repeatable, and the trace names the seed that caused it.
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (0.0f, 1.0f);

        // Random normalised values land between the steps of many ranges, so the first build has
        // to round them. From then on nothing may change: text that is read and written again must
        // not be rounded a second time to something else.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (dist (rng));

        // copyState returns a separate tree, so whatever the builder does to it leaves the
        // processor's live state alone.
        auto state = tree().copyState();
        const auto first = buildPresetDocument (tree(), state);
        ASSERT_TRUE (first.isNotEmpty());

        const auto second = buildFrom (first);
        EXPECT_EQ (second, first);
        EXPECT_EQ (buildFrom (second), first);
    }
}

TEST_F (PresetDocumentTest, ParsedDocumentIsCanonical)
{
    juce::ValueTree document;
    ASSERT_TRUE (parse (shippedDefaultText(), document));

    int params = 0;

    // Stops before the last child, which must be the user impulse-response element. Together with
    // the checks below this shows that the parameters stand first, without gaps or strangers
    // between them.
    for (int i = 0; i < document.getNumChildren() - 1; ++i)
        params += document.getChild (i).hasType ("PARAM") ? 1 : 0;

    EXPECT_EQ (params, ParamIDs::count);
    EXPECT_EQ (document.getNumChildren(), ParamIDs::count + 1);
    EXPECT_TRUE (document.getChild (ParamIDs::count).hasType (StateDocument::userIrStateTag));
    EXPECT_EQ ((int) document.getProperty ("presetSchemaVersion"), 2);
    EXPECT_EQ (document.getProperty ("productVersion").toString(), "1.5.0");

    const char* firstIds[] = { "amp7170Bass", "amp7170Bloom" };
    // Natural order compares runs of digits as numbers: 1, 2, 4 and 8 come before 60, 125, 250 and
    // 500, although the first four mean kilohertz. Plain text order would put eq125 ahead of eq1k.
    const char* eqIds[] = { "eq1k", "eq2k", "eq4k", "eq8k", "eq60", "eq125", "eq250", "eq500" };
    const char* lastIds[] = { "unmudOn", "unmudThresh", "vorAmount", "vorDriveDb", "vorFreq", "vorOn" };

    EXPECT_EQ (document.getChild (0)["id"].toString(), firstIds[0]);
    EXPECT_EQ (document.getChild (1)["id"].toString(), firstIds[1]);

    // indexOf gives -1 when eq1k is absent; the lookups below then meet an invalid child and fail
    // instead of passing by chance.
    const auto eqStart = document.indexOf (document.getChildWithProperty ("id", "eq1k"));

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (document.getChild (eqStart + i)["id"].toString(), eqIds[i]);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (document.getChild (ParamIDs::count - 6 + i)["id"].toString(), lastIds[i]);
}

// Must equal the line in Default.zel character for character, including the two leading blanks and
// the order of attributes, because it serves as search text in the table below.
constexpr auto defaultUserIrLine = R"(  <zelVORTANEUserIRState schemaVersion="1" cab1UseUser="0" cab2UseUser="0" cab1UserIndex="0" cab2UserIndex="0" cab1UserPath="" cab2UserPath="" />)";

// String::replace changes every occurrence, so the search text has to be unique in the document.
// The root rows, for example, search for the tag name with a blank after it, which the closing tag
// lacks. An empty search text leaves the document as shipped.
struct AcceptanceCase
{
    const char* name;
    const char* replace; // text of the shipped Default document to replace...
    const char* with;    // ...by this
    bool accepted;
};

// Each case changes the shipped default document in one place; "*" replaces all of it.
const AcceptanceCase acceptanceCases[] = {
    { "shipped layout as it is", "", "", true },
    { "value above its range is clamped", R"(id="outputGain" value="0")", R"(id="outputGain" value="99")", true },
    { "value below its range is clamped", R"(id="cab1Vol" value="0")", R"(id="cab1Vol" value="-1e9")", true },
    { "missing parameter takes its default", R"(<PARAM id="eq1k" value="0" />)", "", true },
    { "no user impulse-response element", defaultUserIrLine, "", true },
    { "repeat with an equal value", R"(<PARAM id="cab1On" value="1" />)", R"(<PARAM id="cab1On" value="1" /><PARAM id="cab1On" value="1.0" />)", true },
    { "number with sign, point and exponent", R"(id="outputGain" value="0")", R"(id="outputGain" value="-0.5E+1")", true },
    { "blanks around a number", R"(id="outputGain" value="0")", R"(id="outputGain" value=" 3 ")", true },
    { "other schema and product versions", R"(presetSchemaVersion="2" productVersion="1.5.0")", R"(presetSchemaVersion="7")", true },
    { "user impulse-response files listed", R"(cab2UserPath="" />)", R"(cab2UserPath=""><ir path="/a.wav"/><ir path="/b.wav"/></zelVORTANEUserIRState>)", true },
    { "root of another type", "<VortaneParameters ", "<VortaneParams ", false },
    { "root in small letters", "<VortaneParameters ", "<vortaneparameters ", false },
    { "unknown parameter id", R"(id="eq1k")", R"(id="eq1000")", false },
    { "parameter id in other letter case", R"(id="eq1k")", R"(id="EQ1K")", false },
    { "value with a unit", R"(id="outputGain" value="0")", R"(id="outputGain" value="5dB")", false },
    { "empty value", R"(id="outputGain" value="0")", R"(id="outputGain" value="")", false },
    { "value that is not finite", R"(id="outputGain" value="0")", R"(id="outputGain" value="inf")", false },
    { "hexadecimal value", R"(id="outputGain" value="0")", R"(id="outputGain" value="0x10")", false },
    { "no value attribute", R"(id="outputGain" value="0")", R"(id="outputGain")", false },
    { "no id attribute", R"(<PARAM id="outputGain" value="0" />)", R"(<PARAM value="0" />)", false },
    { "empty id", R"(<PARAM id="outputGain" value="0" />)", R"(<PARAM id="" value="0" />)", false },
    { "parameter entry with a child", R"(<PARAM id="outputGain" value="0" />)", R"(<PARAM id="outputGain" value="0"><x/></PARAM>)", false },
    { "parameter entry with text", R"(<PARAM id="outputGain" value="0" />)", R"(<PARAM id="outputGain" value="0">6</PARAM>)", false },
    { "repeat with another value", R"(<PARAM id="cab1On" value="1" />)", R"(<PARAM id="cab1On" value="1" /><PARAM id="cab1On" value="2" />)", false },
    { "element of another type", R"(<zelVORTANEUserIRState)", R"(<Extra/><zelVORTANEUserIRState)", false },
    { "legacy user impulse-response element", R"(<zelVORTANEUserIRState)", R"(<zelQORUserIRState)", false },
    { "preset-document element", R"(<zelVORTANEUserIRState)", R"(<zelVORTANEPresetDocument/><zelVORTANEUserIRState)", false },
    { "text between the elements", R"(<zelVORTANEUserIRState)", R"(stray text<zelVORTANEUserIRState)", false },
    { "two user impulse-response elements", R"(<zelVORTANEUserIRState)", R"(<zelVORTANEUserIRState/><zelVORTANEUserIRState)", false },
    { "user impulse-response element with another child", R"(cab2UserPath="" />)", R"(cab2UserPath=""><file path="/a.wav"/></zelVORTANEUserIRState>)", false },
    { "ir element with a child", R"(cab2UserPath="" />)", R"(cab2UserPath=""><ir path="/a.wav"><x/></ir></zelVORTANEUserIRState>)", false },
    { "DOCTYPE with entities", R"(<VortaneParameters )", R"(<!DOCTYPE v [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><VortaneParameters )", false },
    { "not XML at all", "*", "%PDF-1.4 <<< binary >>>", false },
    { "empty document", "*", "", false },
};

TEST_F (PresetDocumentTest, AcceptanceAndRejectionTable)
{
    const auto base = shippedDefaultText();
    ASSERT_TRUE (base.isNotEmpty());

    for (const auto& c : acceptanceCases)
    {
        SCOPED_TRACE (c.name);
        const juce::String replace (c.replace);
        // The empty search text is handled before replace is called, so the first row really tests
        // the unchanged document.
        const auto text = replace == "*" ? juce::String (c.with) : replace.isEmpty() ? base : base.replace (replace, c.with);
        // Without this check a change in the shipped layout would turn a row into a test of the
        // plain default, and the accepting rows would go on passing while testing nothing.
        ASSERT_TRUE (replace.isEmpty() || text != base) << "the case does not change the document";

        juce::ValueTree out;
        EXPECT_EQ (parse (text, out), c.accepted);
        // A refused document must leave the output invalid, so a caller can't pick up a half-read
        // tree.
        EXPECT_EQ (out.isValid(), c.accepted);
    }
}

TEST_F (PresetDocumentTest, ReaderRepairsOnlyRangesAndMissingParameters)
{
    auto text = shippedDefaultText().replace (R"(id="outputGain" value="0")", R"(id="outputGain" value="99")");
    // The shipped file stores 20 while the parameter's own default is 22, so the result shows
    // which of the two filled the gap.
    text = text.replace (R"(<PARAM id="reverbRackPredelay" value="20" />)", "");
    juce::ValueTree document;
    ASSERT_TRUE (parse (text, document));

    EXPECT_DOUBLE_EQ (valueIn (document, "outputGain"), 30.0);
    EXPECT_NEAR (valueIn (document, "reverbRackPredelay"), 22.0, 1.0e-3) << "a missing parameter takes its default";
    // The builder closes an element with no blank before the slash, unlike the shipped files. Text
    // built from Default.zel is therefore compared with a golden file and not with Default.zel
    // itself.
    EXPECT_TRUE (buildPresetDocument (tree(), document).contains (R"(<PARAM id="outputGain" value="30"/>)"));
}

TEST_F (PresetDocumentTest, BinaryStateFormReadsLikeText)
{
    // 4.5 differs from the shipped 0, so a reader that ignored the binary content and fell back on
    // a default would be noticed.
    const auto text = shippedDefaultText().replace (R"(id="inputGain" value="0")", R"(id="inputGain" value="4.5")");
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock binary;
    // Wraps the XML in JUCE's plugin-state header, the form in which a host stores it; the parser
    // has to recognise that form by its content, as it is told only a pointer and a size.
    juce::AudioProcessor::copyXmlToBinary (*xml, binary);

    juce::ValueTree fromBinary, fromText;
    ASSERT_TRUE (parsePresetDocument (tree(), binary.getData(), binary.getSize(), fromBinary));
    ASSERT_TRUE (parse (text, fromText));
    EXPECT_DOUBLE_EQ (valueIn (fromBinary, "inputGain"), 4.5);
    // Compares types, properties and children in depth; the equality operator of ValueTree would
    // only ask whether both refer to the same object.
    EXPECT_TRUE (fromBinary.isEquivalentTo (fromText));
}

TEST_F (PresetDocumentTest, HostileInputIsRefusedWithoutParsing)
{
    juce::ValueTree out;
    // A null pointer with a length and a valid pointer without one are refused separately, so
    // neither argument may be relied on to imply the other.
    EXPECT_FALSE (parsePresetDocument (tree(), nullptr, 10, out));
    EXPECT_FALSE (parsePresetDocument (tree(), "x", 0, out));

    // Nested a hundred thousand deep: the recursive XML reader would run out of stack.
    juce::String deep;
    // Reserves room up front for about 300 KB of text (100000 tags of three characters), so that
    // appending does not keep reallocating.
    deep.preallocateBytes (800000);
    deep << "<VortaneParameters>";

    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    EXPECT_FALSE (parses (deep));

    // Far larger than any preset, though well-formed.
    auto huge = shippedDefaultText();
    // Blanks between a tag name and its first attribute are legal XML. The padding alone is as
    // long as the size limit, so the rest of the preset pushes the total over it.
    const auto padding = juce::String::repeatedString (" ", (int) maxPresetFileBytes);
    huge = huge.replace ("<VortaneParameters ", "<VortaneParameters" + padding + " ");
    EXPECT_FALSE (parses (huge));
}

struct FormatCase
{
    const char* id;
    double value;
    const char* text;
};

const FormatCase formatCases[] = {
    { "delayRackMix", 0.5, "0.5" },          // interval 0.01: "0.50" loses its zero
    { "cabEqHPF", 250.0, "250" },            // interval 1 keeps the zeros of an integer
    { "reverbRackLpf", 20000.0, "20000" },
    { "outputGain", -6.0, "-6" },            // interval 0.1
    { "outputGain", -0.04, "0" },            // never "-0"
    { "outputGain", 99.0, "30" },            // clamped to the range
    { "inputGain", 1.239, "1.24" },          // interval 0.01
    { "delayRackFeedback", 0.5, "0.5" },     // interval 0.001
    { "chorusRackRate", 0.15, "0.15" },      // a range made of functions: four decimals at most
    { "amp7170Gain", 5.123456, "5.1235" },
    { "amp7170Gain", 10.0, "10" },
    { "cabEqLPF", 9000.001, "9000" },
    { "tsDriveMode", 1.0, "1" },
    { "delayRackDivision", 5.0, "5" },
    { "cab2Index", 7.0, "7" },
    { "cab1Vol", -60.0, "-60" },
};

TEST_F (PresetDocumentTest, ValueTextTable)
{
    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        EXPECT_EQ (formatPresetValue (param (c.id), c.value), c.text);
    }
}

TEST_F (PresetDocumentTest, SortIsNaturalCaseBlindAndStableWithUnnamedChildrenLast)
{
    juce::ValueTree document ("VortaneParameters");
    // The fifth name is a placeholder: the loop gives that child another type and no id.
    const char* ids[] = { "eq500", "vorOn", "Eq60", "eq1k", "unnamed", "eq8k", "amp7170Bass", "eq1k" };

    for (int i = 0; i < 8; ++i)
    {
        juce::ValueTree child (i == 4 ? "Other" : "PARAM");

        if (i != 4)
            child.setProperty ("id", ids[i], nullptr);

        // Remembers where the child was appended. This is what tells the two eq1k entries apart
        // after sorting.
        child.setProperty ("order", i, nullptr);
        document.appendChild (child, nullptr);
    }

    sortPresetParams (document);

    // Reads as amp7170Bass, eq1k, eq1k, eq8k, Eq60, eq500, vorOn and the child without an id. The
    // equal names keep their order, 3 before 7, and the capital in Eq60 has no influence.
    const int expectedOrder[] = { 6, 3, 7, 5, 2, 0, 1, 4 };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((int) document.getChild (i)["order"], expectedOrder[i]) << "position " << i;
}

TEST_F (PresetDocumentTest, UserImpulseResponseElementIsConformed)
{
    // A ValueTree is a handle to shared data, so passing it by value does not protect the caller's
    // tree from changes made here.
    const auto conformed = [this] (juce::ValueTree document)
    {
        attachUserIRState (tree(), document);
        return document;
    };

    juce::ValueTree twoElements ("VortaneParameters");
    juce::ValueTree first (StateDocument::userIrStateTag), second (StateDocument::userIrStateTag);
    first.setProperty ("cab1UserIndex", 1, nullptr);
    second.setProperty ("cab1UserIndex", 2, nullptr);
    // The list of files belongs to the second element, so the checks below show that its children
    // are taken over along with its properties.
    second.appendChild (juce::ValueTree ("ir").setProperty ("path", "/x.wav", nullptr), nullptr);
    twoElements.appendChild (first, nullptr);
    twoElements.appendChild (second, nullptr);

    auto document = conformed (twoElements);
    auto last = document.getChild (document.getNumChildren() - 1);
    // The input had no parameters at all, so attaching the element also fills in the complete set;
    // the element therefore sits at index ParamIDs::count.
    EXPECT_EQ (document.getNumChildren(), ParamIDs::count + 1);
    EXPECT_TRUE (last.hasType (StateDocument::userIrStateTag));
    EXPECT_EQ ((int) last["cab1UserIndex"], 2) << "the last element wins";
    EXPECT_EQ ((int) last["schemaVersion"], 1);
    EXPECT_EQ (last.getChild (0)["path"].toString(), "/x.wav");

    // The older element is taken over here under the current tag with its properties kept, whereas
    // the parser refuses that element in a document, as it also refuses two elements of the
    // current kind.
    juce::ValueTree legacy ("VortaneParameters");
    legacy.appendChild (juce::ValueTree (StateDocument::legacyUserIrStateTag).setProperty ("cab2UseUser", true, nullptr), nullptr);
    last = conformed (legacy).getChild (ParamIDs::count);
    EXPECT_TRUE (last.hasType (StateDocument::userIrStateTag));
    EXPECT_TRUE ((bool) last["cab2UseUser"]);

    last = conformed (juce::ValueTree ("VortaneParameters")).getChild (ParamIDs::count);
    EXPECT_TRUE (last.isEquivalentTo (makeDefaultUserIRState()));
}

TEST_F (PresetDocumentTest, ImpulseResponseListSurvivesWritingAndReading)
{
    // The ampersand is escaped in an attribute and in a list entry, so the writer has to escape it
    // again in both places or the second read would fail.
    const auto text = shippedDefaultText().replace (
        R"(cab1UseUser="0" cab2UseUser="0" cab1UserIndex="0" cab2UserIndex="0" cab1UserPath="" cab2UserPath="" />)",
        R"(cab1UseUser="1" cab2UseUser="0" cab1UserIndex="2" cab2UserIndex="0" cab1UserPath="/irs/b &amp; c.wav" cab2UserPath=""><ir path="/irs/a.wav"/><ir path="/irs/b &amp; c.wav"/></zelVORTANEUserIRState>)");

    const auto built = buildFrom (text);
    ASSERT_TRUE (built.isNotEmpty());
    EXPECT_EQ (buildFrom (built), built);

    const auto lines = juce::StringArray::fromLines (withoutCarriageReturns (built).trimEnd());
    // Counted from the end: the root's closing tag is last, the element's closing tag comes before
    // it, then the two entries in their original order, indented by four blanks.
    EXPECT_EQ (lines[lines.size() - 4], R"(    <ir path="/irs/a.wav"/>)");
    EXPECT_EQ (lines[lines.size() - 3], R"(    <ir path="/irs/b &amp; c.wav"/>)");
    EXPECT_EQ (lines[lines.size() - 2], "  </zelVORTANEUserIRState>");
}

TEST_F (PresetDocumentTest, SessionKeysNeverReachADocument)
{
    auto state = tree().copyState();
    state.setProperty ("uiLastTab", 2, nullptr);
    state.setProperty ("uiShortcutsEnabled", false, nullptr);
    state.setProperty ("tunerFastModeSession", 1, nullptr);
    // Unlike the properties above this is a child element, so the builder has to filter both kinds
    // of session data.
    state.appendChild (juce::ValueTree (StateDocument::presetDocumentTag), nullptr);

    const auto text = buildPresetDocument (tree(), state);

    // Searches the whole text, so a key is found whether it was written as an attribute, a tag or
    // a value.
    for (auto* key : { "uiLastTab", "uiShortcutsEnabled", "tunerFastModeSession", StateDocument::presetDocumentTag })
        EXPECT_FALSE (text.contains (key)) << key;
}

TEST_F (PresetDocumentTest, InvalidTreeBuildsNothing)
{
    // Covers a tree with no data and one whose root has the wrong type; both give empty text,
    // which a caller must check before writing a file.
    juce::ValueTree invalid;
    EXPECT_TRUE (buildPresetDocument (tree(), invalid).isEmpty());

    juce::ValueTree wrongType ("Something");
    EXPECT_TRUE (buildPresetDocument (tree(), wrongType).isEmpty());
}
} // namespace
