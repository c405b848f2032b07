/*
 * Parses XML text into a ValueTree and checks three promises: ordinary state text gives the tree
 * JUCE's own reader gives, content nested too deeply is dropped without losing what follows it,
 * and anything malformed, oversized or with a document type gives an invalid tree. All tests go
 * through one helper that passes pointer and length, and read failure from isValid() alone.
 */
#include "state/StateXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string repeated (const std::string& s, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += s;
    return result;
}

juce::ValueTree parse (const std::string& text) { return vuskcomp::state::parseStateXml (text.data(), text.size()); }

/** Levels of elements, the root being 1; counted without recursion. */
int depthOf (juce::ValueTree tree)
{
    int depth = 0;
    // Follows first children only, which is enough for the single chains measured here. Asking a
    // childless tree for child 0 gives an invalid tree, which ends the loop; a tree invalid from
    // the start has depth 0. Assigning to the parameter moves this handle and leaves the caller's
    // tree as it was.
    while (tree.isValid())
    {
        ++depth;
        tree = tree.getChild (0);
    }
    return depth;
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

TEST (StateXml, ReadsWhatValueTreeFromXmlWouldBuild)
{
    // JUCE's own base64 form, which puts the byte count in front of the data, so the test has JUCE
    // write it instead of spelling it out.
    const auto encoded = juce::MemoryBlock ("\x01\x02\x03", 3).toBase64Encoding().toStdString();
    // Mixes what must leave no trace in the tree (an instruction before the root, a comment,
    // CDATA, loose text) with what must survive: entities, a binary property and a nested element.
    const std::string text = header + "<?pi <x>?><VUSKCOMP meterMode=\"1\"><!-- <x><x> --><![CDATA[<y>]]>"
                                      "<PARAM id=\"input\" value=\"28.0\"/>text<PARAM id=\"q\" value=\"&amp;&#233;&#xe9;&lt;\"></PARAM>"
                                      "<EXTRA base64:blob=\"" +
                             encoded + "\" base64:odd=\"not base64!\"><X/></EXTRA></VUSKCOMP>";
    const auto tree = parse (text);
    ASSERT_TRUE (tree.isValid());

    // The same text through JUCE's own reader gives the same tree (this text is our own,
    // not outside data).
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::fromXml (*xml)));

    EXPECT_EQ (tree.getType().toString(), "VUSKCOMP");
    // The two PARAMs and EXTRA; the comment, the CDATA and the loose text add no children.
    ASSERT_EQ (tree.getNumChildren(), 3);
    // The decimal 233 and the hexadecimal e9 are the same character, so its two UTF-8 bytes appear
    // twice. The explicit UTF-8 pointer is needed because JUCE expects plain char literals to be
    // ASCII.
    EXPECT_EQ (tree.getChild (1).getProperty ("value").toString(), juce::CharPointer_UTF8 ("&\xc3\xa9\xc3\xa9<"));
    const auto* blob = tree.getChild (2).getProperty ("blob").getBinaryData();
    // getBinaryData() gives null for a property that is not binary, so this has to hold before the
    // pointer is read.
    ASSERT_NE (blob, nullptr);
    EXPECT_EQ (*blob, juce::MemoryBlock ("\x01\x02\x03", 3));
    // A value that does not decode stays a string, and its name keeps the prefix that a decoded
    // one such as blob loses.
    EXPECT_EQ (tree.getChild (2).getProperty ("base64:odd").toString(), "not base64!");
    EXPECT_EQ (tree.getChild (2).getChild (0).getType().toString(), "X");
}

TEST (StateXml, KeepsSixteenLevelsBelowTheRootAndDropsDeeperContent)
{
    const struct
    {
        const char* name;
        int levels;
        // Counts the root as well: 2 nested levels make 3, 16 make 17, and from there on the depth
        // stays at 17.
        int keptDepth;
    } cases[] = {
        { "one nested unknown child", 2, 3 },
        { "exactly the kept depth", 16, 17 },
        { "one level more", 17, 17 },
        { "9,000 levels, close to the size limit", 9000, 17 },
    };

    for (const auto& c : cases)
    {
        // The chain sits between two PARAMs, so it is child 1 and the second PARAM is child 2. At
        // 9,000 levels the tags alone take 9,000 x 7 = 63,000 bytes.
        const auto text = header + "<R><PARAM id=\"input\" value=\"5.0\"/>" + repeated ("<a>", c.levels) + repeated ("</a>", c.levels) + "<PARAM id=\"mix\" value=\"0.5\"/></R>";
        ASSERT_LE (text.size(), vuskcomp::state::maxTextBytes) << c.name;

        const auto tree = parse (text);
        ASSERT_TRUE (tree.isValid()) << c.name;
        ASSERT_EQ (tree.getNumChildren(), 3) << c.name;
        EXPECT_EQ (depthOf (tree.getChild (1)) + 1, c.keptDepth) << c.name;
        // Fails if the parser loses count of the levels while it skips, since the second PARAM
        // would then be dropped or land in the wrong parent.
        EXPECT_EQ (tree.getChild (2).getProperty ("value").toString(), "0.5") << c.name << ": what follows deep content is read";
    }
}

TEST (StateXml, RefusesWhatIsNoPlainWellFormedDocument)
{
    // Several cases turn on the characters <!--><![CDATA[-->. In XML this is one comment whose
    // content is ><![CDATA[, ending at the first -->. Code that took <!--> for a whole comment
    // would see CDATA open next and skip the markup that the parser really reads.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        { "an entity that refers to itself, behind a prolog that hides it from a scanner",
          "<?><![CDATA[?><!DOCTYPE VUSKCOMP [<!ENTITY e \"X&e;\">]><!--]]>--><VUSKCOMP><!--><![CDATA[-->&e;<!--]]>--></VUSKCOMP>" },
        { "an instruction inside the root, behind a comment that looks like CDATA", "<VUSKCOMP><!--><![CDATA[--><?x?>t]]></VUSKCOMP>" },
        { "21,800 open elements behind a comment that looks like CDATA", "<VUSKCOMP><!--><![CDATA[-->" + repeated ("<a>", 21800) },
        { "an instruction inside the root", header + "<R><?pi?>x</R>" },
        { "a document type without entities", header + "<!DOCTYPE R><R/>" },
        { "an internal entity", header + "<!DOCTYPE R [<!ENTITY e \"<a><a><a>\">]><R>&e;</R>" },
        { "an external entity", header + "<!DOCTYPE R [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><R a=\"&e;\"/>" },
        { "an external document type", header + "<!DOCTYPE R SYSTEM \"http://example.invalid/r.dtd\"><R/>" },
        { "an entity nobody declared", header + "<R a=\"&LT;\"/>" },
        { "a repeated attribute", header + "<R a=\"1\" a=\"2\"/>" },
        { "a character number that is no character", header + "<R>&#1;</R>" },
        { "a character number too long", header + "<R>&#1234567890123;</R>" },
        { "a truncated UTF-8 sequence", header + "<R a=\"\xe2\x82\"/>" },
        { "an overlong UTF-8 form", header + "<R a=\"\xc0\xaf\"/>" },
        { "a UTF-8 surrogate", header + "<R a=\"\xed\xa0\x80\"/>" },
        { "a byte that is never UTF-8", header + "<R a=\"\xff\"/>" },
        { "a declared encoding the bytes are not in", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><R a=\"\xff\"/>" },
        { "an unclosed root", header + "<R><P/>" },
        { "a tag cut short", header + "<R a=\"1\"" },
        { "a second root", header + "<R/><R/>" },
        { "no element", header },
        { "nothing", "" },
    };

    // Even the empty text comes with a valid pointer and size 0, and has to give an invalid tree
    // like the others.
    for (const auto& c : cases)
        EXPECT_FALSE (parse (c.text).isValid()) << c.name;
}

TEST (StateXml, RefusesTextOverTheSizeLimit)
{
    const std::string open = "<R>", close = "</R>";
    auto text = open + std::string (vuskcomp::state::maxTextBytes - open.size() - close.size(), 'x') + close;
    EXPECT_TRUE (parse (text).isValid());

    // Still well-formed with the extra byte in its content, so only the limit can refuse it.
    text.insert (3, "x");
    EXPECT_FALSE (parse (text).isValid());
}
