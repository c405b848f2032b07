#include "StateXml.h"

#include <expat.h>

#include <memory>
#include <vector>

namespace vuskcomp::state
{

namespace
{
struct ParserDeleter final
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};

using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

/** Builds the tree while expat reads: one open tree per kept level, a count of the levels
    below the kept ones. */
class TreeBuilder final
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p) {}

    juce::ValueTree takeResult() { return refused ? juce::ValueTree() : root; }

    void refuse() noexcept
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    void startElement (const XML_Char* name, const XML_Char** attributes)
    {
        if (! open.empty() && (int) open.size() > maxKeptDepth)
        {
            ++droppedLevels;
            return;
        }

        juce::ValueTree element { juce::Identifier (juce::String::fromUTF8 (name)) };
        setProperties (element, attributes);

        if (open.empty())
            root = element;
        else
            open.back().appendChild (element, nullptr);

        open.push_back (element);
    }

    void endElement()
    {
        if (droppedLevels > 0)
            --droppedLevels;
        else
            open.pop_back();
    }

    bool isInsideRoot() const noexcept { return ! open.empty(); }

private:
    /** As juce::NamedValueSet::setFromXmlAttributes: "base64:name" holds binary data when
        its value decodes, and is an ordinary string otherwise. */
    static void setProperties (juce::ValueTree& element, const XML_Char** attributes)
    {
        static const juce::String base64Prefix { "base64:" };

        for (auto* a = attributes; a[0] != nullptr; a += 2)
        {
            const auto name = juce::String::fromUTF8 (a[0]);
            const auto value = juce::String::fromUTF8 (a[1]);

            if (name.startsWith (base64Prefix))
            {
                juce::MemoryBlock data;
                if (data.fromBase64Encoding (value))
                {
                    element.setProperty (name.substring (base64Prefix.length()), juce::var (data), nullptr);
                    continue;
                }
            }

            element.setProperty (name, value, nullptr);
        }
    }

    XML_Parser parser;
    juce::ValueTree root;
    std::vector<juce::ValueTree> open;
    int droppedLevels = 0;
    bool refused = false;
};

TreeBuilder& builderOf (void* userData) { return *static_cast<TreeBuilder*> (userData); }

void installHandlers (XML_Parser parser, TreeBuilder& builder)
{
    XML_SetUserData (parser, &builder);
    XML_SetElementHandler (
        parser,
        [] (void* b, const XML_Char* name, const XML_Char** attributes) { builderOf (b).startElement (name, attributes); },
        [] (void* b, const XML_Char*) { builderOf (b).endElement(); });

    // No document type at all: it is where entities are declared, and no state needs one.
    XML_SetStartDoctypeDeclHandler (parser, [] (void* b, const XML_Char*, const XML_Char*, const XML_Char*, int) { builderOf (b).refuse(); });
    XML_SetEntityDeclHandler (parser, [] (void* b, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) { builderOf (b).refuse(); });
    XML_SetExternalEntityRefHandler (parser, [] (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) { return (int) XML_STATUS_ERROR; });
    XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // An instruction in the prolog or after the root is harmless; inside the root no state
    // has one.
    XML_SetProcessingInstructionHandler (parser, [] (void* b, const XML_Char*, const XML_Char*) {
        if (builderOf (b).isInsideRoot())
            builderOf (b).refuse();
    });
}
} // namespace

juce::ValueTree parseStateXml (const char* text, std::size_t numBytes)
{
    if (text == nullptr || numBytes > maxTextBytes)
        return {};

    // The encoding is fixed: a declaration naming another one must not change how the bytes
    // are read.
    const ParserPtr parser { XML_ParserCreate ("UTF-8") };
    if (parser == nullptr)
        return {};

    TreeBuilder builder { parser.get() };
    installHandlers (parser.get(), builder);

    if (XML_Parse (parser.get(), text, (int) numBytes, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeResult();
}
} // namespace vuskcomp::state
