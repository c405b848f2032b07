/*
 * Tests the session state that VuskCompAudioProcessor writes and what it takes back. blobOf lays
 * out a blob byte by byte, wrap uses it to build a well-formed one around XML text, and xmlOf gets
 * the XML out of a saved one. A typical test sets parameters with setPlain, hands a blob to
 * restore, then reads values with rawValue or saves again and compares. Refused input is mostly
 * recognised by a second save that equals the first byte for byte. Starting values tend to differ
 * from the defaults, so that kept, restored and defaulted values can be told apart.
 */
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <pthread.h>

using namespace testhelpers;

namespace
{
// The eight parameter IDs, for loops that compare two processors value by value. The order carries
// no meaning here; a fresh processor saves its children in the alphabetical order that BlobLayout
// lists.
const char* const ids[] = { "input", "output", "attack", "release", "ratio", "mix", "trim", "active" };

juce::MemoryBlock save (vuskcomp::VuskCompAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (vuskcomp::VuskCompAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // The processor takes an int size, hence the cast. An empty block goes through here too, as
    // the "empty" case of UnacceptableBlobsChangeNothing.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Written low byte first, so the blob starts 0x56, 0x43, 0x32, 0x21, the four bytes that
// BlobLayout checks one by one.
constexpr juce::uint32 blobMagic = 0x21324356;

/** A blob of the host layout: magic, declared length, the text's bytes, a zero byte. */
juce::MemoryBlock blobOf (juce::uint32 magic, juce::int32 declaredLength, const std::string& text)
{
    // The declared length is a parameter of its own, not taken from the text, so that a test can
    // make the two disagree, as the "zero length" and "negative length" cases do.
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) magic);
    out.writeInt (declaredLength);
    out.write (text.data(), text.size());
    out.writeByte (0);
    // The stream may grow the block further than it has written, and flushing trims it to the
    // written size. The blob is returned before the stream is destroyed, so without this the
    // caller could get spare bytes after the closing zero.
    out.flush();
    return blob;
}

/** Wraps XML text the way the host blob does. */
juce::MemoryBlock wrap (const juce::String& xml)
{
    // Converted to UTF-8 first because the declared length counts bytes, not characters: an
    // e-acute is one character but adds two to the length.
    const auto text = xml.toStdString();
    return blobOf (blobMagic, (juce::int32) text.size(), text);
}

// The text starts after the 4 bytes of magic and 4 of length, and the final zero is left off as
// well: a blob of 109 bytes holds 100 bytes of XML. The blob must have at least 9 bytes, which
// holds for the saved states this is used on.
juce::String xmlOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

/** Session states of 56 to 124 bytes, each of which once took a host down. */
std::vector<juce::MemoryBlock> hostileStates()
{
    // The order matters: UnacceptableBlobsChangeNothing picks these by index, and
    // RestoresWithinTheStackAHostGivesItsWorkers expects the first three results to come from
    // them. In the last one, 21,800 tags of 3 bytes make 65,400 bytes, 65,427 with the 27 before
    // them. That is under 64 KiB (65,536), so its size alone is no ground for refusing it.
    return {
        wrap ("<?><![CDATA[?><!DOCTYPE VUSKCOMP [<!ENTITY e \"X&e;\">]><!--]]>--><VUSKCOMP><!--><![CDATA[-->&e;<!--]]>--></VUSKCOMP>"),
        wrap ("<VUSKCOMP><!--><![CDATA[--><?x?>t]]></VUSKCOMP>"),
        wrap ("<VUSKCOMP><!--><![CDATA[-->" + juce::String::repeatedString ("<a>", 21800)),
    };
}

/** A state with every parameter and unknown content nested the given number of levels
    below the root. */
juce::MemoryBlock stateWithNestedUnknownContent (int levels)
{
    // EXTRA is itself the first level, so only levels - 1 X elements go inside it: 2 levels give
    // <EXTRA><X></X></EXTRA>. The unknown content stands between "release" and "ratio", so a
    // reader that gave up at it would miss the last four parameters. With 9000 levels the X tags
    // take 8999 * 7 = 62,993 bytes, which still leaves the text under 64 KiB.
    return wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP meterMode=\"1\">"
                 "<PARAM id=\"input\" value=\"41.0\"/><PARAM id=\"output\" value=\"-7.5\"/>"
                 "<PARAM id=\"attack\" value=\"123.0\"/><PARAM id=\"release\" value=\"777.0\"/>"
                 "<EXTRA>" +
                 juce::String::repeatedString ("<X>", levels - 1) + juce::String::repeatedString ("</X>", levels - 1) + "</EXTRA>"
                                                                                                                        "<PARAM id=\"ratio\" value=\"3.0\"/><PARAM id=\"mix\" value=\"0.42\"/>"
                                                                                                                        "<PARAM id=\"trim\" value=\"0.0\"/><PARAM id=\"active\" value=\"0.0\"/></VUSKCOMP>");
}

/** Runs a job on a thread with a stack of the given size, as hosts give their workers. */
void runOnStackOf (std::size_t stackBytes, const std::function<void()>& job)
{
    // The caller waits in pthread_join until the job is done, so a job may capture the caller's
    // locals by reference.
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);
    pthread_t thread;
    // pthread_create passes a single void pointer, so the job travels as a heap copy. The new
    // thread takes ownership of it at once and frees it when the job returns.
    auto* jobCopy = new std::function<void()> (job);
    const auto started = pthread_create (
        &thread, &attributes, [] (void* j) -> void* {
            std::unique_ptr<std::function<void()>> owned (static_cast<std::function<void()>*> (j));
            (*owned)();
            return nullptr;
        },
        jobCopy);
    pthread_attr_destroy (&attributes);
    // Checked before the join, because the thread handle is only valid once the thread has
    // started. ASSERT_EQ leaves just this helper, not the test that called it, so the caller has
    // to notice by itself that the job never ran.
    ASSERT_EQ (started, 0);
    pthread_join (thread, nullptr);
}

// Each value differs from the default that BlobLayout lists (input 28, output 0, attack and
// release 450, ratio 0, mix, trim and active 1). A parameter that a restore missed or reset
// therefore shows up in the comparison.
void setNonDefaults (vuskcomp::VuskCompAudioProcessor& processor)
{
    setPlain (processor, "input", 41.3f);
    setPlain (processor, "output", -7.5f);
    setPlain (processor, "attack", 123.0f);
    setPlain (processor, "release", 777.0f);
    setPlain (processor, "ratio", 3.0f);
    setPlain (processor, "mix", 0.42f);
    setPlain (processor, "trim", 0.0f);
    setPlain (processor, "active", 0.0f);
}
} // namespace

TEST (State, BlobLayout)
{
    vuskcomp::VuskCompAudioProcessor processor;
    const auto blob = save (processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    // An ASSERT, because the checks below index into the header and subtract 9 from the size,
    // which is unsigned and would wrap on a shorter blob.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // Puts the length together low byte first, whatever the byte order of the machine: bytes 0x2C,
    // 0x01, 0, 0 give 44 + 256 = 300. It counts the text alone, without the 8 header bytes and the
    // closing zero.
    const auto declared = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    EXPECT_EQ (declared, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = xmlOf (blob);
    // The whole document is on one line, with a single space between the XML declaration and the
    // root, as the next check spells out.
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP>")) << xml;

    // A fresh instance saves one child per parameter, in the order of the IDs, with plain values.
    const auto document = juce::parseXML (xml);
    ASSERT_NE (document, nullptr);
    EXPECT_FALSE (document->hasAttribute ("meterMode")) << "no editor has been opened";
    const std::pair<const char*, double> expected[] = { { "active", 1.0 }, { "attack", 450.0 }, { "input", 28.0 }, { "mix", 1.0 }, { "output", 0.0 }, { "ratio", 0.0 }, { "release", 450.0 }, { "trim", 1.0 } };
    // An ASSERT, as the loop below uses the pointer from getChildElement without a null check.
    ASSERT_EQ (document->getNumChildElements(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto* child = document->getChildElement (i);
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getStringAttribute ("id"), expected[i].first);
        // The saved decimal text is parsed back to a double, so a small tolerance is allowed; the
        // exact text is checked for "input" only, after the loop.
        EXPECT_NEAR (child->getDoubleAttribute ("value"), expected[i].second, 1.0e-4) << expected[i].first;
    }
    EXPECT_TRUE (xml.contains ("<PARAM id=\"input\" value=\"28.0\"/>")) << "whole numbers keep one decimal";
}

TEST (State, RoundTripIntoAFreshInstance)
{
    vuskcomp::VuskCompAudioProcessor original;
    setNonDefaults (original);
    // The mode is part of the state only once it has been set, so without this call the saved root
    // would have no meterMode attribute.
    original.setMeterMode (1);
    const auto blob = save (original);
    EXPECT_TRUE (xmlOf (blob).contains ("<VUSKCOMP meterMode=\"1\">")) << xmlOf (blob);

    vuskcomp::VuskCompAudioProcessor copy;
    restore (copy, blob);
    for (const auto* id : ids)
        EXPECT_FLOAT_EQ (rawValue (copy, id), rawValue (original, id)) << id;
    EXPECT_EQ (copy.getMeterMode(), 1);
    // Stricter than comparing values: the order of the children, the number texts and the root
    // attribute have to match as well.
    EXPECT_EQ (save (copy), blob);
}

TEST (State, AcceptsRootTagInAnyCaseAndPartialDocuments)
{
    // The two starting values tell the outcomes apart: mix 0.25 is not its default of 1, so it
    // shows a value left alone, and ratio 2 is not its default of 0, so it shows a reset.
    vuskcomp::VuskCompAudioProcessor processor;
    setPlain (processor, "mix", 0.25f);
    setPlain (processor, "ratio", 2.0f);

    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <vuskcomp>"
                              "<PARAM id=\"input\" value=\"12.0\"/><PARAM id=\"ratio\"/>"
                              "<PARAM id=\"bogus\" value=\"3.0\"/></vuskcomp>"));

    EXPECT_FLOAT_EQ (rawValue (processor, "input"), 12.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "ratio"), 0.0f) << "a value-less child takes the default";
    EXPECT_FLOAT_EQ (rawValue (processor, "mix"), 0.25f) << "a missing child leaves the value alone";

    // The missing parameter is appended to the live tree, so the next save holds it.
    const auto document = juce::parseXML (xmlOf (save (processor)));
    ASSERT_NE (document, nullptr);
    // Three children come from the document (input, ratio, bogus) and six are appended for the
    // parameters it lacks: output, attack, release, mix, trim and active.
    ASSERT_EQ (document->getNumChildElements(), 9);
    EXPECT_EQ (document->getChildElement (0)->getStringAttribute ("id"), "input");
    EXPECT_EQ (document->getChildElement (1)->getStringAttribute ("id"), "ratio");
    EXPECT_EQ (document->getChildElement (2)->getStringAttribute ("id"), "bogus") << "unknown children stay";
    // Looked up by ID and not by index, since the order of the appended children is not part of
    // what this test fixes.
    EXPECT_FLOAT_EQ ((float) document->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"), 0.25f);
    EXPECT_FALSE (document->hasAttribute ("meterMode"));
}

TEST (State, SavedValuesThatAreNoPlainFiniteNumbersFallBackToDefaults)
{
    // These five values are all different from their defaults. A bad text must therefore actively
    // reset its parameter; ignoring the child would leave 50 or 0.3 in place and fail the test.
    // "ratio" is not touched beforehand: it starts at 0 and must reach 2.
    vuskcomp::VuskCompAudioProcessor processor;
    setPlain (processor, "input", 50.0f);
    setPlain (processor, "mix", 0.3f);
    setPlain (processor, "attack", 100.0f);
    setPlain (processor, "release", 900.0f);
    setPlain (processor, "output", 6.0f);
    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP>"
                              "<PARAM id=\"input\" value=\"nan\"/><PARAM id=\"mix\" value=\"-NaN\"/>"
                              "<PARAM id=\"output\" value=\"inf\"/>"
                              // An exponent JUCE's number reader would overflow a signed int on.
                              "<PARAM id=\"attack\" value=\"2.419E999868689781\"/>"
                              "<PARAM id=\"release\" value=\"1e5 \"/>"
                              "<PARAM id=\"ratio\" value=\"2.0E0\"/></VUSKCOMP>"));

    EXPECT_FLOAT_EQ (rawValue (processor, "input"), 28.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "output"), 0.0f) << "infinity is not a value either";
    EXPECT_FLOAT_EQ (rawValue (processor, "attack"), 450.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "release"), 450.0f) << "text after the number";
    EXPECT_FLOAT_EQ (rawValue (processor, "ratio"), 2.0f) << "a short exponent is a plain number";
}

TEST (State, AHostsNaNIsSavedAsTheDefaultItActsAs)
{
    vuskcomp::VuskCompAudioProcessor processor;
    // Calls setValue directly, as a host would, with no state text involved. The NaN is thus
    // already in the parameter when the save begins, and the save has to replace it.
    for (const auto* id : { "input", "ratio", "trim" })
        processor.apvts.getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());

    const auto document = juce::parseXML (xmlOf (save (processor)));
    ASSERT_NE (document, nullptr);
    // Compares the attribute as text, which also fixes the form with one decimal.
    EXPECT_EQ (document->getChildByAttribute ("id", "input")->getStringAttribute ("value"), "28.0");
    EXPECT_EQ (document->getChildByAttribute ("id", "ratio")->getStringAttribute ("value"), "0.0");
    EXPECT_EQ (document->getChildByAttribute ("id", "trim")->getStringAttribute ("value"), "1.0");
}

TEST (State, UnacceptableBlobsChangeNothing)
{
    // Holds input 5.0, while setNonDefaults starts from 41.3. A case that is wrongly accepted,
    // even in part, therefore changes the next save.
    const juce::String goodXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP>"
                                 "<PARAM id=\"input\" value=\"5.0\"/></VUSKCOMP>";

    const auto goodText = goodXml.toStdString();
    // Most cases break one thing in a blob that is otherwise good: "8 bytes" keeps the header and
    // drops the text, and "wrong magic" alters only the first byte. The 30,000 nested elements
    // take 210,000 bytes, so that case is over the size limit as well as deep, while the 300
    // elements inside an entity name take 2,100 bytes and stay far below it. The random bytes come
    // from a fixed seed, so a failure can be repeated.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", juce::MemoryBlock (wrap (goodXml).getData(), 8) },
        { "XML without the wrapper", juce::MemoryBlock (goodXml.toRawUTF8(), goodXml.getNumBytesAsUTF8()) },
        { "wrong magic", blobOf (blobMagic + 1, (juce::int32) goodText.size(), goodText) },
        { "zero length", blobOf (blobMagic, 0, goodText) },
        { "negative length", blobOf (blobMagic, -5, goodText) },
        { "broken XML", wrap ("<?xml version=\"1.0\"?> <VUSKCOMP><PARAM id=\"input\" value=\"5.0\"") },
        { "foreign root", wrap ("<?xml version=\"1.0\"?> <OTHERPLUG><PARAM id=\"input\" value=\"5.0\"/></OTHERPLUG>") },
        { "random bytes", [] { juce::MemoryBlock b (4000); juce::Random r (3); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() },
        { "30,000 nested elements", wrap ("<?xml version=\"1.0\"?> <VUSKCOMP>" + juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000) + "</VUSKCOMP>") },
        { "text over 64 KiB", wrap ("<?xml version=\"1.0\"?> <VUSKCOMP><PARAM id=\"input\" value=\"5.0\"/><!-- " + juce::String::repeatedString ("x", 64 * 1024) + " --></VUSKCOMP>") },
        { "a document type", wrap ("<?xml version=\"1.0\"?> <!DOCTYPE VUSKCOMP [<!ENTITY e \"<a><a>\">]><VUSKCOMP>"
                                   "<PARAM id=\"input\" value=\"5.0\"/></VUSKCOMP>") },
        { "a repeated attribute, which is no XML", wrap ("<?xml version=\"1.0\"?> <VUSKCOMP><PARAM id=\"input\" value=\"5.0\" value=\"6.0\"/></VUSKCOMP>") },
        { "an entity that refers to itself", hostileStates()[0] },
        { "an instruction inside the root", hostileStates()[1] },
        { "21,800 open elements", hostileStates()[2] },
        { "elements inside an entity name", wrap ("<?xml version=\"1.0\"?> <VUSKCOMP><PARAM id=\"input\" value=\"5.0\"/>&" + juce::String::repeatedString ("<a>", 300) + juce::String::repeatedString ("</a>", 300) + ";</VUSKCOMP>") },
    };

    for (const auto& [name, blob] : cases)
    {
        // A new processor for each case, so that a blob that did get through cannot affect the
        // cases after it.
        vuskcomp::VuskCompAudioProcessor processor;
        setNonDefaults (processor);
        const auto before = save (processor);
        restore (processor, blob);
        EXPECT_EQ (save (processor), before) << name;
    }

    vuskcomp::VuskCompAudioProcessor processor;
    const auto before = save (processor);
    // The size of 100 is plausible for a state, so it is the null pointer that has to be noticed
    // before anything is read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (save (processor), before) << "null data";
}

TEST (State, OddTextsSaveWhatIsInEffect)
{
    // A value written oddly ("061.0") or beyond the range (output 30) is saved as what it
    // does.
    vuskcomp::VuskCompAudioProcessor processor;
    // Leaves out "release" and three others, which must turn up in the next save with the values
    // in effect; "release" is checked below as 450.0, its default.
    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP meterMode=\"1\">"
                              "<PARAM id=\"mix\" value=\"0.25\"/><PARAM id=\"attack\" value=\"061.0\"/>"
                              "<PARAM id=\"output\" value=\"30\"/></VUSKCOMP>"));
    EXPECT_FLOAT_EQ (rawValue (processor, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (rawValue (processor, "attack"), 61.0f);
    // 30 is cut to 24, the top of the range. The save further down must say "24.0" and not repeat
    // the text it was given.
    EXPECT_FLOAT_EQ (rawValue (processor, "output"), 24.0f);
    EXPECT_EQ (processor.getMeterMode(), 1);

    const auto document = juce::parseXML (xmlOf (save (processor)));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("meterMode"), "1");
    EXPECT_EQ (document->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "0.25");
    EXPECT_EQ (document->getChildByAttribute ("id", "attack")->getStringAttribute ("value"), "61.0");
    EXPECT_EQ (document->getChildByAttribute ("id", "output")->getStringAttribute ("value"), "24.0");
    EXPECT_EQ (document->getChildByAttribute ("id", "release")->getStringAttribute ("value"), "450.0");
}

TEST (State, TextThatIsNotUtf8IsRefused)
{
    // Text that is not UTF-8 is no XML and is refused whole. A well-formed non-ASCII
    // comment shows the wrapping works.
    const struct
    {
        // The bytes go inside an XML comment, which holds no setting. A refusal therefore shows
        // that the encoding of the whole text is checked, not just that of the elements that are
        // read.
        const char* bytes;
        bool accepted;
    } cases[] = { { "\xc3\xa0", true }, { "\xec\xec\xec", false }, { "\xff", false }, { "\xe2\x82", false }, { "\xc0\xaf", false }, { "\xed\xa0\x80", false } };

    for (const auto& c : cases)
    {
        // Built as a std::string and passed to blobOf directly, because wrap takes a juce::String,
        // which is meant to hold valid text. This way the malformed bytes reach the blob
        // unchanged.
        const std::string xml = std::string ("<?xml version=\"1.0\"?> <VUSKCOMP><!-- ") + c.bytes + " --><PARAM id=\"input\" value=\"7.0\"/></VUSKCOMP>";
        const auto blob = blobOf (blobMagic, (juce::int32) xml.size(), xml);

        vuskcomp::VuskCompAudioProcessor processor;
        setPlain (processor, "input", 40.0f);
        restore (processor, blob);
        // Both outcomes differ from the default of 28, so a processor that answered bad text by
        // resetting itself would fail here too.
        EXPECT_FLOAT_EQ (rawValue (processor, "input"), c.accepted ? 7.0f : 40.0f)
            << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
    }
}

TEST (State, DeclaredLengthLongerThanTheDataIsCut)
{
    vuskcomp::VuskCompAudioProcessor processor;
    const juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP><PARAM id=\"input\" value=\"5.0\"/></VUSKCOMP>";
    auto blob = wrap (xml);
    // 1,048,576 is more than the blob holds and also more than the 64 KiB limit. The test passes
    // only if the limit is applied to the text that is really there, not to the declared number.
    const juce::int32 tooLong = 1 << 20;
    // Offset 4 is the length field, right after the magic. Only these four bytes change; the text
    // and its closing zero stay as wrap wrote them.
    std::memcpy (static_cast<char*> (blob.getData()) + 4, &tooLong, 4);
    restore (processor, blob);
    EXPECT_FLOAT_EQ (rawValue (processor, "input"), 5.0f);
}

TEST (State, RealStatesFitTheLimitsWithRoomToSpare)
{
    // A state with every parameter, the meter mode, unknown children and comments, padded to
    // just under the size limit, is still accepted.
    const juce::String start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP meterMode=\"1\">"
                               "<PARAM id=\"input\" value=\"33.0\"/><PARAM id=\"bogus\" value=\"&amp;&#233;&#xE9;\"/>"
                               "<!-- <a><a><a> --><![CDATA[<b><b><b>]]><PARAM id=\"mix\" value=\"0.5\"></PARAM>";
    const juce::String end = "</VUSKCOMP>";
    // The 9 bytes are the "<!-- " and " -->" around the padding. The total comes to exactly 65,536
    // bytes, which the ASSERT below confirms, so the limit itself still counts as accepted.
    const auto padding = 64 * 1024 - start.getNumBytesAsUTF8() - end.getNumBytesAsUTF8() - 9;
    const auto xml = start + "<!-- " + juce::String::repeatedString ("x", (int) padding) + " -->" + end;
    ASSERT_EQ (xml.getNumBytesAsUTF8(), (size_t) 64 * 1024);

    vuskcomp::VuskCompAudioProcessor processor;
    restore (processor, wrap (xml));
    EXPECT_FLOAT_EQ (rawValue (processor, "input"), 33.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "mix"), 0.5f);
    EXPECT_EQ (processor.getMeterMode(), 1);
}

TEST (State, WhatARestoreKeptIsSavedSoThatItRestoresAgain)
{
    // Unknown content is kept, but written out it can outgrow the size limit: every character
    // outside ASCII in an attribute is saved as a character number ("&#233;" for the two
    // bytes of an e-acute). The save must still restore, with every setting.
    const juce::String start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VUSKCOMP meterMode=\"1\">"
                               "<PARAM id=\"input\" value=\"33.0\"/><PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"mix\" value=\"0.5\"/>"
                               "<PARAM id=\"bogus\" note=\"";
    const juce::String end = "\"/></VUSKCOMP>";
    // 30,000 characters of two bytes are 60,000 bytes, which fits on the way in. Saved as
    // "&#233;", six bytes each, they would take 180,000 and the result could not be restored.
    const auto xml = start + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 30000) + end;
    ASSERT_LT (xml.getNumBytesAsUTF8(), (size_t) 64 * 1024);

    vuskcomp::VuskCompAudioProcessor processor;
    // Not in the document, so the restore leaves it at 777. The reduced save still has to hold it,
    // which the loop over the copy checks.
    setPlain (processor, "release", 777.0f);
    restore (processor, wrap (xml));
    ASSERT_FLOAT_EQ (rawValue (processor, "input"), 33.0f) << "the document was accepted";
    const auto saved = save (processor);
    // The eight parameters and the root need only a few hundred bytes, so a size below 1024 is
    // possible only without the long note.
    EXPECT_LT (saved.getSize(), 1024u) << "the unknown child was left out";

    vuskcomp::VuskCompAudioProcessor copy;
    restore (copy, saved);
    for (const auto* id : ids)
        EXPECT_FLOAT_EQ (rawValue (copy, id), rawValue (processor, id)) << id;
    EXPECT_EQ (copy.getMeterMode(), 1);
    EXPECT_EQ (save (copy), saved);

    // A state that fits when written out keeps its unknown content.
    restore (processor, wrap (start + "&lt;&lt;" + end));
    EXPECT_TRUE (xmlOf (save (processor)).contains ("<PARAM id=\"bogus\" note=\"&lt;&lt;\"/>")) << xmlOf (save (processor));
}

TEST (State, MeterModeIsValidatedAndSavedAsItWas)
{
    // Only 0 and 1 are modes; anything else restores as gain reduction (0). A state without
    // the attribute restores none, and the next save has none either.
    const struct
    {
        // The attribute texts bring their own leading space, so that the empty one yields a plain
        // <VUSKCOMP> in both the input and the expected output.
        const char* attribute;
        int mode;
        const char* saved;
    } cases[] = {
        { " meterMode=\"0\"", 0, " meterMode=\"0\"" },
        { " meterMode=\"1\"", 1, " meterMode=\"1\"" },
        { " meterMode=\"7\"", 0, " meterMode=\"0\"" },
        { " meterMode=\"-1\"", 0, " meterMode=\"0\"" },
        { " meterMode=\"abc\"", 0, " meterMode=\"0\"" },
        { "", 0, "" },
    };

    for (const auto& c : cases)
    {
        vuskcomp::VuskCompAudioProcessor processor;
        // Starts in mode 1, so that a result of 0 comes from the restore and not from the initial
        // value. In the last case the restore also has to remove the attribute that this call
        // brought in.
        processor.setMeterMode (1);
        restore (processor, wrap (juce::String ("<?xml version=\"1.0\"?> <VUSKCOMP") + c.attribute + "><PARAM id=\"input\" value=\"5.0\"/></VUSKCOMP>"));
        EXPECT_EQ (processor.getMeterMode(), c.mode) << c.attribute;
        // The closing ">" is part of the search: for the empty case it proves that the root has no
        // attribute at all.
        EXPECT_TRUE (xmlOf (save (processor)).contains (juce::String ("<VUSKCOMP") + c.saved + ">")) << c.attribute;
    }

    vuskcomp::VuskCompAudioProcessor processor;
    processor.setMeterMode (5);
    EXPECT_EQ (processor.getMeterMode(), 0) << "set directly, an unknown mode becomes 0 too";
}

TEST (State, UnknownContentNeverCostsTheSettings)
{
    // Another version may save nested content of its own: the values restore, the content is
    // kept to sixteen levels below the root, and what is saved restores the same again.
    const struct
    {
        // Both numbers count levels below the root, with EXTRA as the first, as
        // stateWithNestedUnknownContent does. 16 is the deepest that is kept whole, and 9000 is
        // cut down to it.
        int levels;
        int savedLevels;
    } cases[] = { { 2, 2 }, { 16, 16 }, { 9000, 16 } };

    for (const auto& c : cases)
    {
        vuskcomp::VuskCompAudioProcessor processor, expected;
        setNonDefaults (expected);
        // stateWithNestedUnknownContent holds input 41.0 where setNonDefaults sets 41.3; the other
        // seven values agree.
        setPlain (expected, "input", 41.0f);
        restore (processor, stateWithNestedUnknownContent (c.levels));
        for (const auto* id : ids)
            EXPECT_FLOAT_EQ (rawValue (processor, id), rawValue (expected, id)) << c.levels << " levels: " << id;
        EXPECT_EQ (processor.getMeterMode(), 1);

        const auto saved = save (processor);
        const auto xml = xmlOf (saved);
        // The innermost element is empty and is saved as <X/>. For 16 levels that makes EXTRA, 14
        // opening <X> and one <X/>. The next check looks for one more opening <X> in a row, which
        // would mean a deeper level; for 2 levels it finds any <X> at all.
        EXPECT_TRUE (xml.contains ("<EXTRA>" + juce::String::repeatedString ("<X>", c.savedLevels - 2) + "<X/>")) << c.levels << " levels: " << xml;
        EXPECT_FALSE (xml.contains (juce::String::repeatedString ("<X>", c.savedLevels - 1))) << c.levels << " levels";

        vuskcomp::VuskCompAudioProcessor copy;
        restore (copy, saved);
        // Saving after a restore must give the same bytes, so the cut happens once and does not
        // eat further into the content with each session.
        EXPECT_EQ (save (copy), saved) << c.levels << " levels";
    }
}

TEST (State, RestoresWithinTheStackAHostGivesItsWorkers)
{
    // Hosts restore sessions on worker threads with as little as 512 KiB of stack; half of
    // that must do for any state, hostile or deep.
    auto blobs = hostileStates();
    blobs.push_back (stateWithNestedUnknownContent (9000));
    // 9000 levels take 63,000 bytes plus the root, under the size limit, so the depth is what gets
    // tested. The document names no parameter, so "input" stays at 10 in any case.
    blobs.push_back (wrap ("<VUSKCOMP>" + juce::String::repeatedString ("<a>", 9000) + juce::String::repeatedString ("</a>", 9000) + "</VUSKCOMP>"));

    vuskcomp::VuskCompAudioProcessor processor;
    // Results are collected on the small thread and compared after it has been joined. Should the
    // thread fail to start, the vector stays empty and the comparison fails as well.
    std::vector<float> inputs;
    runOnStackOf (256 * 1024, [&] {
        for (const auto& blob : blobs)
        {
            // Set again before each blob, so a result cannot be left over from the one before: the
            // fourth restores 41, and the fifth must still read 10.
            setPlain (processor, "input", 10.0f);
            restore (processor, blob);
            inputs.push_back (rawValue (processor, "input"));
        }
    });

    EXPECT_EQ (inputs, (std::vector<float> { 10.0f, 10.0f, 10.0f, 41.0f, 10.0f })) << "the hostile states change nothing, the deep ones restore";
}
