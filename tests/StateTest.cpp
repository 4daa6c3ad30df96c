/*
 * Checks how the processor's state is saved, restored and refused, and tests the StateDocument
 * text and XML functions on their own. State travels as JUCE's binary XML block: saveState() takes
 * one from a processor, wrap() builds one from literal XML and restoreState() hands it back, while
 * canonical() turns a block into sorted text for comparison. The rejection tests save first, feed
 * bad input and expect the same bytes from a second save, so they rely on an unchanged processor
 * saving identically each time. GoogleTest builds a new fixture for each test, so changes to its
 * processor carry over only between the steps of one test.
 */
#include "StateDocument.h"
#include "Support/TestProcessor.h"

#include <cstring>
#include <random>

namespace
{
using namespace StateDocument;

juce::MemoryBlock saveState (VortaneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restoreState (VortaneAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Only text that parses is copied, so malformed XML gives an empty block. A test that needs the
// processor to see broken text must assemble the block by hand instead.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;

    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** The saved document with its PARAM children sorted, so that two saves compare by content. */
juce::String canonical (const juce::MemoryBlock& block)
{
    auto xml = unwrap (block);

    // A block without readable XML becomes an empty string, so two unreadable blocks would compare
    // as equal.
    if (xml == nullptr)
        return {};

    struct ById
    {
        static int compareElements (const juce::XmlElement* a, const juce::XmlElement* b)
        {
            return a->getStringAttribute ("id").compare (b->getStringAttribute ("id"));
        }
    } byId;

    // The flag keeps children with equal ids in their existing order. Elements without an id read
    // as an empty string and so sort ahead of the PARAMs.
    xml->sortChildElements (byId, true);
    return xml->toString();
}

// The folder comes from a macro that the build has to define as a string.
juce::File fixture (const char* name)
{
    return juce::File (VORTANE_TEST_FIXTURES).getChildFile (name);
}

using StateTest = ProcessorFixture;

TEST_F (StateTest, SaveRestoreSaveKeepsEveryValue)
{
    // The seed alone decides the random values, the tab and the tuner mode, and the trace prints
    // it, so a failing round can be repeated. Seed 6, for example, gives tab 2 and fast mode on.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        VortaneAudioProcessor original;
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (0.0f, 1.0f);

        // The distribution covers 0 to 1 because setValueNotifyingHost() takes normalised values,
        // whatever the parameter's own range.
        for (auto* p : original.getParameters())
            p->setValueNotifyingHost (dist (rng));

        original.setLastTab ((int) (seed % 4));
        original.setTunerFastMode (seed % 2 == 0);

        const auto first = saveState (original);
        VortaneAudioProcessor restored;
        restoreState (restored, first);

        // Restored values are visible at once, before any audio block.
        for (auto* p : original.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            // Compared exactly, not within a tolerance: the number written into the XML must carry
            // enough digits to give back the same float.
            ASSERT_EQ (restored.getValueTreeState().getRawParameterValue (id)->load(),
                       original.getValueTreeState().getRawParameterValue (id)->load()) << id;
        }

        EXPECT_EQ (restored.getLastTab(), (int) (seed % 4));
        EXPECT_EQ (restored.isTunerFastMode(), seed % 2 == 0);
        EXPECT_EQ (restored.getCurrentPresetPath(), "Factory/Default");

        const auto second = saveState (restored);
        // The first save and the one after a restore are compared with their PARAMs sorted, so a
        // different order is allowed here. Once a state has been through a restore, the order must
        // hold as well, which the third processor checks on the raw bytes.
        EXPECT_EQ (canonical (second), canonical (first));

        VortaneAudioProcessor again;
        restoreState (again, second);
        EXPECT_TRUE (saveState (again) == second) << "a restored state saves byte for byte the same";
    }
}

TEST_F (StateTest, ASavedModifiedPresetComesBackModified)
{
    set ("kleanBass", 9.0f);
    // Guards the test's premise: if 9 left the preset unmodified, the flag checked after the
    // restore would prove nothing.
    ASSERT_TRUE (processor.isPresetModified());

    VortaneAudioProcessor restored;
    restoreState (restored, saveState (processor));
    EXPECT_TRUE (restored.isPresetModified());
    // getValue() is normalised, so it is converted back to the parameter's own units before it is
    // compared with 9.
    EXPECT_FLOAT_EQ (restored.getValueTreeState().getParameter ("kleanBass")->convertFrom0to1 (
                         restored.getValueTreeState().getParameter ("kleanBass")->getValue()), 9.0f);
}

TEST_F (StateTest, RejectedStatesChangeNothing)
{
    const juce::String good = R"(<VortaneParameters><PARAM id="inputGain" value="-3"/></VortaneParameters>)";

    struct Row { const char* behaviour; juce::String xml; };
    // Most rows spoil a single detail of a document like the accepted one above. Two of them mark
    // a boundary: differing values for one id (0.5 and 0.6) are refused, while the next test
    // accepts 0.50 beside 0.5, and the root's name must match in case here, though
    // normaliseSnapshotText() ignores case.
    const Row rows[] = {
        { "unknown id", R"(<VortaneParameters><PARAM id="noSuchParameter" value="1"/></VortaneParameters>)" },
        { "empty value", R"(<VortaneParameters><PARAM id="inputGain" value=""/></VortaneParameters>)" },
        { "exponent without digits", R"(<VortaneParameters><PARAM id="inputGain" value="1e"/></VortaneParameters>)" },
        { "letters", R"(<VortaneParameters><PARAM id="inputGain" value="loud"/></VortaneParameters>)" },
        { "not a number", R"(<VortaneParameters><PARAM id="inputGain" value="nan"/></VortaneParameters>)" },
        { "missing value", R"(<VortaneParameters><PARAM id="inputGain"/></VortaneParameters>)" },
        { "empty id", R"(<VortaneParameters><PARAM id="" value="1"/></VortaneParameters>)" },
        { "text inside a PARAM", R"(<VortaneParameters><PARAM id="inputGain" value="1">x</PARAM></VortaneParameters>)" },
        { "two values for one id", R"(<VortaneParameters><PARAM id="inputGain" value="0.5"/><PARAM id="inputGain" value="0.6"/></VortaneParameters>)" },
        { "a foreign child", R"(<VortaneParameters><STATE/><PARAM id="inputGain" value="1"/></VortaneParameters>)" },
        { "another root", R"(<OtherPlugin><PARAM id="inputGain" value="1"/></OtherPlugin>)" },
        { "root in another case", R"(<vortaneparameters><PARAM id="inputGain" value="1"/></vortaneparameters>)" },
    };

    // Two parameters are set beforehand so that a document refused only after some values had been
    // reset or applied would show in the saved bytes.
    set ("outputGain", 4.5f);
    set ("cab2Index", 9.0f);
    const auto before = saveState (processor);

    for (const auto& row : rows)
    {
        restoreState (processor, wrap (row.xml));
        EXPECT_TRUE (saveState (processor) == before) << row.behaviour;
    }

    std::mt19937 rng (5);

    for (int trial = 0; trial < 200; ++trial)
    {
        // Sizes run from 0 to 299 bytes, and the fixed seed of the generator makes each run feed
        // the same blocks.
        juce::MemoryBlock noise ((size_t) (rng() % 300));

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) rng();

        restoreState (processor, noise);
    }

    // The empty block shares the one comparison that follows all 200 random blocks, so a failure
    // there does not tell which input changed the state.
    restoreState (processor, {});
    EXPECT_TRUE (saveState (processor) == before) << "random bytes";

    restoreState (processor, wrap (good));
    EXPECT_FLOAT_EQ (valueForText ("inputGain", "-3"), -3.0f);
}

TEST_F (StateTest, AcceptedStatesCompleteMissingParametersAtTheirDefaults)
{
    set ("outputGain", 4.5f);
    set ("kleanBass", 1.0f);

    // One document covers several repairs: the repeated kleanBass is taken because 0.50 and 0.5
    // are the same number, kleanMid's 99 is limited to 10, and cab1Index's 2.3 snaps to 2.
    // outputGain is absent and must therefore leave the 4.5 set above.
    restoreState (processor, wrap (R"(<VortaneParameters uiLastTab="7">
        <PARAM id="kleanBass" value="0.50"/><PARAM id="kleanBass" value="0.5"/>
        <PARAM id="kleanMid" value="99"/><PARAM id="cab1Index" value="2.3"/>
        <zelQORUserIRState schemaVersion="1" cab1UseUser="0" cab2UseUser="0"/>
      </VortaneParameters>)"));

    EXPECT_FLOAT_EQ (param ("kleanBass").convertFrom0to1 (param ("kleanBass").getValue()), 0.5f);
    EXPECT_FLOAT_EQ (param ("kleanMid").convertFrom0to1 (param ("kleanMid").getValue()), 10.0f);
    EXPECT_FLOAT_EQ (param ("cab1Index").convertFrom0to1 (param ("cab1Index").getValue()), 2.0f);
    EXPECT_FLOAT_EQ (param ("outputGain").getValue(), param ("outputGain").getDefaultValue()) << "missing: default, not the current value";
    // The saved tab 7 is out of range and comes back as 3, the highest tab.
    EXPECT_EQ (processor.getLastTab(), 3);
    EXPECT_FALSE (processor.isPresetModified()) << "without a preset document the restored state is the clean one";
}

TEST_F (StateTest, FixtureStatesRestoreInANewInstance)
{
    struct Row { const char* file; const char* id; float value; int lastTab; };
    const Row rows[] = {
        { "state-current.xml", "delayRackTime", 640.0f, 2 },
        { "state-legacy-user-ir.xml", "amp7170Gain", 7.5f, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto text = fixture (row.file).loadFileAsString();
        // A file that cannot be read loads as empty text. Stopping here names that cause, where
        // otherwise the value checks would fail on an untouched processor.
        ASSERT_TRUE (text.isNotEmpty());

        // A new processor for each file keeps one file's values from satisfying the checks of the
        // next.
        VortaneAudioProcessor restored;
        restoreState (restored, wrap (text));

        auto* p = restored.getValueTreeState().getParameter (row.id);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), row.value);
        EXPECT_EQ (restored.getLastTab(), row.lastTab);
    }
}

//==============================================================================
TEST (IsNumericText, AcceptsPlainDecimalNumbersOnly)
{
    struct Row { const char* text; bool ok; double value; };
    // Spaces around the number are allowed but not inside it, and a point needs a digit on at
    // least one side. 1e999 is well formed but exceeds the range of a double, so it is refused
    // rather than read as infinity.
    const Row rows[] = {
        { "1", true, 1.0 },    { "-0.5", true, -0.5 }, { ".5", true, 0.5 },   { "5.", true, 5.0 },
        { "+2e3", true, 2000.0 }, { "1E-2", true, 0.01 }, { "  7  ", true, 7.0 },
        { "", false, 0 },      { ".", false, 0 },      { "1e", false, 0 },    { "1e+", false, 0 },
        { "0x10", false, 0 },  { "1,5", false, 0 },    { "1 2", false, 0 },   { "inf", false, 0 },
        { "nan", false, 0 },   { "1e999", false, 0 },  { "--1", false, 0 },
    };

    for (const auto& row : rows)
    {
        // No row expects -123, so a text that is accepted without its value being written fails
        // the comparison below. For refused texts the value is not checked.
        double value = -123.0;
        EXPECT_EQ (isNumericText (row.text, value), row.ok) << "'" << row.text << "'";

        if (row.ok)
        {
            EXPECT_DOUBLE_EQ (value, row.value) << row.text;
        }
    }
}

TEST (UserIRStateElement, WritesAndReadsTheSelection)
{
    juce::XmlElement root ("VortaneParameters");
    // Cab 2 selects index 3 although there are only two paths. The index must be read back as
    // written, and only the path looked up from it stays empty.
    writeUserIRState (root, userIrStateTag, { "/a/one.wav", "/b/two.wav" }, false, 0, true, 3);

    const auto fields = readUserIRState (root, { userIrStateTag });
    EXPECT_TRUE (fields.found);
    EXPECT_FALSE (fields.cab1UseUser);
    EXPECT_TRUE (fields.cab2UseUser);
    EXPECT_EQ (fields.cab2UserIndex, 3);
    EXPECT_EQ (fields.cab2UserPath, "") << "index 3 lies outside the two paths";
    EXPECT_EQ (fields.paths, juce::StringArray ({ "/a/one.wav", "/b/two.wav" }));

    // The two elements disagree on cab1UseUser, and the expected result follows the first one,
    // where " y" counts as true despite the space. The blank path is dropped, but the repeated
    // /x.wav stays twice.
    auto legacyFirst = juce::parseXML (R"(<VortaneParameters>
        <zelQORUserIRState cab1UseUser=" y" cab1UserIndex="0"><ir path="  "/><ir path="/x.wav"/><ir path="/x.wav"/></zelQORUserIRState>
        <zelVORTANEUserIRState cab1UseUser="0"/></VortaneParameters>)");
    EXPECT_EQ (readUserIRStateText (*legacyFirst), "cab1=1\ncab2=0\nir=/x.wav\nir=/x.wav\n");
    // Without a selection element both cabs read as off and no ir lines are written.
    EXPECT_EQ (readUserIRStateText (juce::XmlElement ("VortaneParameters")), "cab1=0\ncab2=0\n");
}

TEST (SnapshotNormalForm, KeepsOneUserIrElementAndDropsDocuments)
{
    const juce::Identifier type ("VortaneParameters");
    const auto text = normaliseSnapshotText (R"(<VortaneParameters uiLastTab="2" productVersion="1.5.0">
        <PARAM id="inputGain" value="1"/>
        <zelVORTANEUserIRState cab1UseUser="0"/><zelVORTANEUserIRState cab1UseUser="1"/>
        <zelVORTANEPresetDocument><cleanSnapshot>x</cleanSnapshot></zelVORTANEPresetDocument>
      </VortaneParameters>)", type);

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("uiLastTab"));
    EXPECT_TRUE (xml->hasAttribute ("productVersion"));
    // Four children go in and two stay: the PARAM and a single user IR element. The preset
    // document is gone.
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_TRUE (xml->getChildElement (1)->hasTagName (userIrStateTag));
    EXPECT_TRUE (xml->getChildElement (1)->getBoolAttribute ("cab1UseUser")) << "the last one wins";

    // A foreign root and blank text both give an empty string instead of a normal form.
    EXPECT_EQ (normaliseSnapshotText ("<Other/>", type), "");
    EXPECT_EQ (normaliseSnapshotText ("  ", type), "");
    EXPECT_NE (normaliseSnapshotText ("<vortaneparameters/>", type), "") << "names compare without case";
    EXPECT_EQ (normaliseSnapshotText (text, type), text) << "the normal form is stable";
}

// Positions count from 1, which leaves 0 free to mean no match: the second path gives 2, and blank
// or unknown paths give 0.
TEST (IndexOfUserIrPath, MatchesFullPathsWithoutCase)
{
    const juce::StringArray paths { "/irs/One.wav", "/irs/two.wav" };
    EXPECT_EQ (indexOfUserIrPath (paths, "/IRS/two.WAV"), 2);
    EXPECT_EQ (indexOfUserIrPath (paths, "  "), 0);
    EXPECT_EQ (indexOfUserIrPath (paths, "/irs/three.wav"), 0);
}
} // namespace

namespace
{
TEST (OutsideXml, OnlyCleanUtf8TextIsParsed)
{
    struct Row { const char* behaviour; std::string bytes; bool clean; };
    // The refused rows include sequences that look well formed but are not valid UTF-8: a slash
    // spelt in two bytes, a surrogate, and U+110000, one past the last code point. The control
    // character is valid UTF-8 yet still refused.
    const Row rows[] = {
        { "ascii", "<a b=\"1\"/>", true },
        { "two-byte letter", "<a b=\"\xc3\xa9\"/>", true },
        { "four-byte symbol", "<a b=\"\xf0\x9f\x8e\xb8\"/>", true },
        { "stray continuation byte", "<a b=\"\x80\"/>", false },
        { "0xff bytes", "<a/>\xff\xff\xff", false },
        { "overlong slash", "<a b=\"\xc0\xaf\"/>", false },
        { "surrogate", "<a b=\"\xed\xa0\x80\"/>", false },
        { "beyond U+10FFFF", "<a b=\"\xf4\x90\x80\x80\"/>", false },
        { "truncated sequence", "<a/>\xe2\x82", false },
        { "control character", std::string ("<a>\x01</a>"), false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (StateDocument::isCleanUtf8Text (row.bytes.data(), row.bytes.size()), row.clean) << row.behaviour;
}

// Malformed UTF-8 in a close tag once made JUCE's XML reader run past the end of its buffer.
TEST_F (StateTest, MalformedTextInAStateIsRejectedBeforeParsing)
{
    const auto before = saveState (processor);
    // The text breaks off inside the closing tag and runs on into bytes that never occur in UTF-8.
    // Its inputGain of 2 would show in the second save if the part before the damage were applied.
    std::string text = "<VortaneParameters><PARAM id=\"inputGain\" value=\"2\"/></VortanePa";
    text.append (40, '\xff');

    // Built by hand because wrap() would parse the text first and pass on an empty block. The
    // length written includes the closing zero byte.
    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt ((int) text.size() + 1);
    blob.write (text.data(), text.size());
    blob.writeByte (0);

    processor.setStateInformation (blob.getData(), (int) blob.getDataSize());
    EXPECT_TRUE (saveState (processor) == before);
}

// JUCE's XML reader skipped a processing instruction as if it were white space, then went back to
// read what followed it as text, found the instruction again and so spun for ever: a host blob or a
// file with "<?pi?>" and then text inside an element hung the thread that read it.
TEST (OutsideXml, ProcessingInstructionsInsideElementsAreSkipped)
{
    struct Row { const char* behaviour; const char* text; const char* subText; int numChildren; };
    // Text on both sides of an instruction or comment must join into one text child, so "one" and
    // "two" give "onetwo" and a count of 1. A null subText marks the row whose document may be
    // refused outright.
    const Row rows[] = {
        { "before text", "<a><?pi x?>text</a>", "text", 1 },
        { "between texts", "<a>one<?pi?>two</a>", "onetwo", 1 },
        { "after white space", "<a> \n<?pi?> text</a>", " \n text", 1 },
        { "before an element", "<a><?pi?><b/></a>", "", 1 },
        { "in a child", "<a><b><?pi?>x</b></a>", "x", 1 },
        { "beside a comment", "<a><!--c--><?pi?>x<!--d-->y</a>", "xy", 1 },
        { "unterminated", "<a>x<?pi</a>", nullptr, 0 },
    };

    for (const auto& row : rows)
    {
        const auto xml = parseOutsideXml (row.text, std::strlen (row.text));

        if (row.subText == nullptr)
        {
            // For the unterminated instruction either result will do, no document or a partial
            // one, as long as the instruction's own name does not turn up as text.
            EXPECT_TRUE (xml == nullptr || ! xml->getAllSubText().contains ("pi")) << row.behaviour;
            continue;
        }

        ASSERT_NE (xml, nullptr) << row.behaviour;
        EXPECT_EQ (xml->getAllSubText(), row.subText) << row.behaviour;
        EXPECT_EQ (xml->getNumChildElements(), row.numChildren) << row.behaviour;
    }
}

// Each of these once hung or crashed the thread that restored it, the host's among them.
TEST_F (StateTest, HostileStatesNeitherHangNorCrashTheRestore)
{
    // Repeats the opening tag only, without closing any: "<a>" at depth 300000 makes 900,000 bytes
    // of ever deeper elements.
    const auto nested = [] (const char* tag, int depth)
    {
        std::string text;

        for (int i = 0; i < depth; ++i)
            text += tag;

        return text;
    };

    const std::string root = "<VortaneParameters>";
    const std::string param = "<PARAM id=\"inputGain\" value=\"-3\"/>";

    // A state whose only fault is its clean snapshot is taken, as one saved without a snapshot.
    struct Row { const char* behaviour; std::string text; bool taken; };
    // The last two rows hide their depth from a look at the raw markup. The entity's elements nest
    // only once &a; is expanded, and the snapshot's escaped tags are plain text until the snapshot
    // is parsed as a document itself.
    const Row rows[] = {
        { "a processing instruction before text", root + "<?pi?>x" + param + "</VortaneParameters>", false },
        { "elements nested far too deep", root + param + nested ("<a>", 300000), false },
        { "an entity holding deeply nested markup",
          "<!DOCTYPE VortaneParameters [<!ENTITY a \"" + nested ("<b>", 300000) + "\">]>" + root + "&a;</VortaneParameters>",
          false },
        { "a clean snapshot nested far too deep",
          root + param + "<zelVORTANEPresetDocument cleanSnapshotValid=\"1\"><cleanSnapshot>"
              + nested ("&lt;a&gt;", 300000) + "</cleanSnapshot></zelVORTANEPresetDocument></VortaneParameters>",
          true },
    };

    set ("outputGain", 4.5f);
    const auto before = saveState (processor);

    for (const auto& row : rows)
    {
        // wrap() is avoided because it would run JUCE's parser over this text in the test itself,
        // before the processor saw it.
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) row.text.size() + 1);
        blob.write (row.text.data(), row.text.size());
        blob.writeByte (0);

        processor.setStateInformation (blob.getData(), (int) blob.getDataSize());

        if (row.taken)
        {
            // The value -3 comes from the document's own PARAM, so this shows that the state was
            // applied and not merely survived.
            EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("inputGain")->load(), -3.0f) << row.behaviour;
            // Puts the earlier state back, so that a refused row placed after this one could still
            // be compared with the first save.
            restoreState (processor, before);
        }
        else
        {
            EXPECT_TRUE (saveState (processor) == before) << row.behaviour;
        }
    }
}
} // namespace
