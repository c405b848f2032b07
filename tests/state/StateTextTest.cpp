/*
 * Holds a yes-or-no check of raw XML text to its rules on nesting, syntax and size. A table of
 * short documents, each with its expected answer, covers the first two; a text that starts exactly
 * at the limit and grows by one byte covers the third.
 */
#include "state/StateText.h"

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
} // namespace

TEST (StateText, AcceptsWhatTheParserCannotNestDeeperThanTwoLevels)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // The stray closing tags show why depth must not drop below zero: a counter that went to -2
    // would take the three real levels after them for a depth of 1.
    const struct
    {
        const char* name;
        // A std::string, because one case carries a zero byte in its middle: size() counts the
        // bytes behind it, where a plain C string would end there and the case would test nothing.
        std::string text;
        // True does not mean well-formed: &LT; is no entity of XML and passes here, while the
        // StateXml tests expect the parser to refuse it.
        bool accepted;
    } cases[] = {
        { "a saved state", header + "<VUSKCOMP meterMode=\"1\"><PARAM id=\"input\" value=\"28.0\"/><PARAM id=\"mix\" value=\"1.0\"/></VUSKCOMP>", true },
        { "closing tags give the level back", header + "<R><P/><P></P><P a='1' b = \"2\" /></R>", true },
        { "markup in quotes, comments, CDATA and the prolog is no element",
          header + "<?pi <x><x>?><R a=\"<x><x><x>\"><!-- <x><x><x> --><![CDATA[<x><x><x>]]></R>", true },
        { "named and numbered entities", header + "<R a=\"&amp;&LT;&#233;&#xe9;\">&quot;&apos;&gt;&#123456789012;&#xFFFFFFFF;</R>", true },
        { "nothing after a zero byte is read", header + "<R/>" + std::string (1, '\0') + "<a><a><a>", true },
        { "a third level", header + "<R><P><x/></P></R>", false },
        { "30,000 levels", header + repeated ("<a>", 30000), false },
        { "stray closing tags buy no depth", header + "</a></a><R><P><x/></P></R>", false },
        { "a processing instruction inside an element, on which the parser never ends", header + "<R><?pi?>x</R>", false },
        { "a document type", header + "<!DOCTYPE R [<!ENTITY e \"<a><a><a>\">]><R>&e;</R>", false },
        { "any other entity name", header + "<R>&<a><a><a></a></a></a>;</R>", false },
        { "a character number that is no number", header + "<R a=\"&#x\"><!--\"><a><a><a></a></a></a>--></R>", false },
        { "a character number too long", header + "<R>&#1234567890123;</R>", false },
        { "a name with a character outside ASCII", header + "<R\xc2\xa0 a=\"<a><a><a>\"/>", false },
        { "a space after the bracket", header + "< R/>", false },
        { "a comment inside a tag", header + "<R <!-- --> a=\"1\"/>", false },
        { "an attribute without quotes", header + "<R a=1/>", false },
        { "an unterminated comment", header + "<R><!-- </R>", false },
        { "a tag cut short", header + "<R a=\"1\"", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vuskcomp::state::isWithinLimits (c.text.data(), c.text.size()), c.accepted) << c.name;
}

TEST (StateText, RefusesTextOverTheSizeLimit)
{
    const std::string open = "<R>", close = "</R>";
    // The filler makes up what the two tags leave, so the text has exactly maxTextBytes bytes, the
    // largest size still accepted.
    auto text = open + std::string (vuskcomp::state::maxTextBytes - open.size() - close.size(), 'x') + close;
    EXPECT_TRUE (vuskcomp::state::isWithinLimits (text.data(), text.size()));

    // Index 3 is just behind the opening tag, so the text stays one well-formed element and its
    // size alone can be the reason for the refusal.
    text.insert (3, "x");
    EXPECT_FALSE (vuskcomp::state::isWithinLimits (text.data(), text.size()));
}
