// The built LV2 bundle, loaded through lilv the way LV2 hosts load it: what the plug-in tells a
// host about its parameters on its notify output. The parameters are patch properties, so a host
// only learns their values from patch:Set messages the plug-in sends.

#include "support/RealtimeTrap.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = "urn:vusk:zara-devaz";
// The get() and set() helpers put this in front of an id and idOf() takes it off again, so the
// tests can use short ids such as "mix".
constexpr const char* parameterPrefix = "urn:vusk:zara-devaz:";
constexpr double sampleRate = 48000.0;
// The audio buffers, the maximum block length announced in the options and the frame count of each
// run all come from this one value, so they stay in agreement.
constexpr uint32_t blockSize = 256;

// Set by main() from the command line: the build's bundle folder.
std::string bundlePath;

using Values = std::map<std::string, float>;
using PatchSets = std::vector<std::pair<std::string, float>>;
using Message = std::function<void (LV2_Atom_Forge&)>;

/** urid:map and urid:unmap over a plain table. */
class UridTable final
{
public:
    // An id is the string's position plus one, so the first URI gets 1 and the second 2, and 0
    // stays free as LV2's "no URID". A repeated URI gets its earlier id, and entries are never
    // removed, so an id keeps its meaning for the life of the table.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid) const
    {
        // Undoes the plus one from map(). Zero and ids past the end give nullptr. The pointer
        // refers to the table's own string, so copy the text if it is needed after further map()
        // calls.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    // The handle is this object's own address, so the table must stay where it was constructed.
    // The lambdas capture nothing, which lets them convert to the plain C function pointers LV2
    // expects.
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridTable*> (h)->unmap (urid); } };

private:
    std::vector<std::string> uris;
};

/** The plug-in from the build's bundle only: no LV2_PATH search, so neither ~/.lv2 nor any other
    vendor's bundle is ever loaded. */
class World final
{
public:
    World()
    {
        world = lilv_world_new();
        // lilv expects a bundle URI to end in a slash, as it names a directory, hence the "/"
        // added to the path.
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        auto* uri = lilv_new_uri (world, pluginUri);
        // The plug-in belongs to the world and is not freed separately. It is nullptr if the
        // bundle did not provide the URI, which SetUp() checks before anything uses it.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~World() { lilv_world_free (world); }

    /** Every writable parameter with its lv2:default, as the metadata tells hosts. */
    Values defaults() const
    {
        Values result;
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* defaultValue = lilv_new_uri (world, LV2_CORE__default);
        auto* parameters = lilv_plugin_get_value (plugin, writable);

        LILV_FOREACH (nodes, i, parameters)
        {
            const auto* parameter = lilv_nodes_get (parameters, i);
            // A writable parameter without a default is left out of the result, so it shows up as
            // a wrong count in SetUp(). The value is a new node that must be freed here, while the
            // parameter node is only borrowed from the collection.
            if (auto* value = lilv_world_get (world, parameter, defaultValue, nullptr))
            {
                result[idOf (lilv_node_as_uri (parameter))] = lilv_node_as_float (value);
                lilv_node_free (value);
            }
        }

        lilv_nodes_free (parameters);
        lilv_node_free (defaultValue);
        lilv_node_free (writable);
        return result;
    }

    static std::string idOf (const std::string& uri)
    {
        // Searching backwards from position 0 tests only the start of the string.
        // "urn:vusk:zara-devaz:mix" becomes "mix", and a URI outside the prefix keeps its full
        // text behind a "?", so it cannot be mistaken for one of the expected ids.
        return uri.rfind (parameterPrefix, 0) == 0 ? uri.substr (std::string (parameterPrefix).size()) : "?" + uri;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

/** One instance with the features the plug-in requires, and buffers on all its ports. */
class Host final
{
public:
    Host (World& w, UridTable& u) : world (w), urids (u)
    {
        const auto numPorts = lilv_plugin_get_num_ports (world.plugin);
        // Both containers have a slot for each port, whatever its type, so a port index can be
        // used directly. The plug-in keeps raw pointers into them once connected, so they must not
        // be resized afterwards.
        audio.assign (numPorts, std::vector<float> (blockSize, 0.0f));
        controls.assign (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (world.plugin, nullptr, nullptr, controls.data());
        // lilv reports NaN for ports that have no default. Those start at 0 instead.
        for (auto& value : controls)
            value = std::isnan (value) ? 0.0f : value;

        auto* atomPort = lilv_new_uri (world.world, LV2_ATOM__AtomPort);
        auto* audioPort = lilv_new_uri (world.world, LV2_CORE__AudioPort);
        auto* inputPort = lilv_new_uri (world.world, LV2_CORE__InputPort);
        auto* minimumSize = lilv_new_uri (world.world, LV2_RESIZE_PORT__minimumSize);

        // On failure this is nullptr: the loop below connects nothing, activation is skipped, and
        // the tests check the instance before calling run().
        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features);

        for (uint32_t index = 0; index < numPorts && instance != nullptr; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, index);

            if (lilv_port_is_a (world.plugin, port, atomPort))
            {
                // The capacity the plug-in asks for, and no more.
                auto* size = lilv_port_get (world.plugin, port, minimumSize);
                const auto bytes = size != nullptr ? (uint32_t) lilv_node_as_int (size) : 8192u;
                lilv_node_free (size);

                const auto isInput = lilv_port_is_a (world.plugin, port, inputPort);
                // There is one buffer for each direction, so this setup fits a plug-in with a
                // single atom input and a single atom output.
                auto& buffer = isInput ? control : notify;
                // Storage in 64-bit units gives the 8-byte alignment atoms need. The extra element
                // covers a size that is not a multiple of 8: 8192 bytes become 1025 elements, or
                // 8200 bytes. The plug-in is still told the exact figure through notifyCapacity.
                buffer.assign (bytes / sizeof (uint64_t) + 1, 0);
                if (! isInput)
                    notifyCapacity = bytes;

                lilv_instance_connect_port (instance, index, buffer.data());
            }
            else if (lilv_port_is_a (world.plugin, port, audioPort))
            {
                lilv_instance_connect_port (instance, index, audio[index].data());
            }
            else
            {
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
        }

        lilv_node_free (minimumSize);
        lilv_node_free (inputPort);
        lilv_node_free (audioPort);
        lilv_node_free (atomPort);

        // Activation comes after the ports are connected and before the first run. The destructor
        // undoes it in reverse: deactivate, then free.
        if (instance != nullptr)
            lilv_instance_activate (instance);
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    /** Runs one block with the given messages in the control input; returns the patch:Set
        messages the plug-in sent, in order, as (parameter id, value). */
    PatchSets run (const std::vector<Message>& messages = {})
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        // The forge writes straight into the memory connected to the plug-in's input port, so
        // nothing has to be copied before the run.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.data()), control.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        // Written even when there are no messages, so the plug-in sees an empty sequence and not
        // the events of the previous block.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& message : messages)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            message (forge);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        // The notify output: an empty chunk of the whole capacity for the plug-in to fill.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
        // Needed before each run, because the plug-in replaces this header with that of its own
        // sequence. The size counts only the body: with a capacity of 8192 and an 8-byte atom
        // header it is 8184.
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = notifyCapacity - (uint32_t) sizeof (LV2_Atom);

        {
            // The scope encloses only the plug-in's run call, so allocations made by the forge
            // code above or by patchSets() below are not counted. Frees count as well as
            // allocations.
            realtimetrap::CountingScope trap;
            lilv_instance_run (instance, blockSize);
            lastRunAllocations = trap.counts().allocations + trap.counts().deallocations;
        }

        return patchSets (out);
    }

    /** patch:Get for one property, or for all with an empty string. */
    Message get (const std::string& id)
    {
        // The message is built later, inside run(), once the event's time stamp is written. The id
        // is copied, but the host is captured by pointer and must outlive the message.
        return [this, id] (LV2_Atom_Forge& forge) {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
            if (! id.empty())
            {
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map ((parameterPrefix + id).c_str()));
            }
            lv2_atom_forge_pop (&forge, &object);
        };
    }

    Message set (const std::string& id, float value)
    {
        return [this, id, value] (LV2_Atom_Forge& forge) {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            // The property goes in as a URID and the value as a Float, the same types patchSets()
            // demands of the plug-in's own messages.
            lv2_atom_forge_urid (&forge, urids.map ((parameterPrefix + id).c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        };
    }

    World& world;
    UridTable& urids;
    LilvInstance* instance = nullptr;
    size_t lastRunAllocations = 0;

private:
    // Mapping goes through the same table the plug-in was given, so types and keys can be compared
    // as plain integers. Events that are not patch:Set objects are skipped.
    PatchSets patchSets (const LV2_Atom_Sequence* out)
    {
        PatchSets result;
        const auto objectType = urids.map (LV2_ATOM__Object);
        const auto setType = urids.map (LV2_PATCH__Set);
        const auto uridType = urids.map (LV2_ATOM__URID);
        const auto floatType = urids.map (LV2_ATOM__Float);

        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != objectType)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != setType)
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // Keys that are absent leave their pointer at nullptr, and the final 0 ends the
            // argument list.
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);

            if (property == nullptr || property->type != uridType || value == nullptr || value->type != floatType)
            {
                // Recorded and not dropped, so a bad message breaks both the checks for an empty
                // result and the comparisons by id.
                result.emplace_back ("malformed patch:Set", 0.0f);
                continue;
            }

            result.emplace_back (World::idOf (urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)),
                                 reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }

        return result;
    }

    int64_t maxBlockLength = blockSize;
    // The initialisers use urids, so that reference has to stay declared above this array. The
    // entry with key 0 marks the end of the options.
    LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int64_t), urids.map (LV2_ATOM__Long), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    // Promises that no block exceeds the maximum length given in the options, which run() keeps by
    // passing blockSize each time.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<uint64_t> control, notify;
    uint32_t notifyCapacity = 8192;
};

// Drops the order and turns the list into a map. A repeated id is reported as a failure and the
// later value wins. EXPECT is used because gtest's ASSERT macros cannot return from a function
// with a result.
Values asValues (const PatchSets& sets)
{
    Values result;
    for (const auto& [id, value] : sets)
    {
        EXPECT_EQ (result.count (id), 0u) << id << " sent twice in one block";
        result[id] = value;
    }
    return result;
}

// Equal sizes plus a match for each expected id leave no room for extra parameters. A failed
// ASSERT leaves only this function, so the calling test carries on.
void expectValues (const Values& expected, const Values& actual)
{
    ASSERT_EQ (expected.size(), actual.size()) << "parameters told in patch:Set messages";
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (actual.count (id), 1u) << "no patch:Set for " << id;
        EXPECT_NEAR (value, actual.at (id), 1.0e-3f) << id;
    }
}

class Lv2ParameterValues : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a loaded
    // plug-in and a full set of defaults.
    void SetUp() override
    {
        ASSERT_NE (world.plugin, nullptr) << "no " << pluginUri << " in " << bundlePath;
        defaults = world.defaults();
        // The eight parameters, and not all of them at 0: the values hosts must not show as 0.
        ASSERT_EQ (defaults.size(), 8u);
        ASSERT_NE (defaults.at ("input"), 0.0f);
    }

    UridTable urids;
    World world;
    Values defaults;
};

TEST_F (Lv2ParameterValues, FirstRunTellsEveryValueOnce)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);

    expectValues (defaults, asValues (host.run()));
    EXPECT_TRUE (host.run().empty()) << "values are sent again without a change or a request";
}

TEST_F (Lv2ParameterValues, PatchGetIsAnsweredWithoutAllocating)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run();

    // The run above used up the values sent on the first block, so what arrives now can only be
    // the answer to the request.
    expectValues (defaults, asValues (host.run ({ host.get ("") })));
    // lastRunAllocations is overwritten by each run, so it has to be read before the next one.
    if (realtimetrap::isAvailable())
    {
        EXPECT_EQ (host.lastRunAllocations, 0u) << "answering a patch:Get allocated";
    }

    expectValues ({ { "attack", defaults.at ("attack") } }, asValues (host.run ({ host.get ("attack") })));
    EXPECT_TRUE (host.run ({ host.get ("nothing-of-ours") }).empty());

    // Requests in one block are answered once per parameter, within the notify port's capacity.
    expectValues (defaults, asValues (host.run ({ host.get (""), host.get ("mix"), host.get ("") })));
}

TEST_F (Lv2ParameterValues, ValuesSetAndRestoredFromAStateAreTold)
{
    // Names all eight parameters, since expectValues() also compares the counts.
    const Values changed { { "input", 40.0f }, { "output", -6.5f }, { "attack", 120.0f }, { "release", 700.0f }, { "ratio", 3.0f }, { "mix", 0.25f }, { "trim", 0.0f }, { "active", 0.0f } };
    std::string saved;

    {
        Host host (world, urids);
        ASSERT_NE (host.instance, nullptr);
        host.run();

        std::vector<Message> sets;
        for (const auto& [id, value] : changed)
            sets.push_back (host.set (id, value));
        // Values a host set itself are not echoed back.
        EXPECT_TRUE (host.run (sets).empty());
        // Silence after the sets would also fit a plug-in that ignored them. Asking for the values
        // shows they were taken.
        expectValues (changed, asValues (host.run ({ host.get ("") })));

        // Saved as a session file would hold it, through the state interface.
        auto* state = lilv_state_new_from_instance (world.plugin, host.instance, &urids.mapFeature, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        ASSERT_NE (state, nullptr);
        char* text = lilv_state_to_string (world.world, &urids.mapFeature, &urids.unmapFeature, state, "urn:vusk:test-state", nullptr);
        ASSERT_NE (text, nullptr);
        // Copied because the text belongs to lilv and is freed next. This string is all that
        // passes to the second instance, as the first host is destroyed at the end of the block.
        saved = text;
        lilv_free (text);
        lilv_state_free (state);
    }

    // A session reload: a new instance that has already run with its defaults gets the state.
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    // Takes the initial defaults out of the way, so the messages checked after the restore must
    // come from the restore.
    expectValues (defaults, asValues (host.run()));

    auto* state = lilv_state_new_from_string (world.world, &urids.mapFeature, saved.c_str());
    ASSERT_NE (state, nullptr);
    // The callback for port values does nothing, as the values under test are patch properties and
    // not control ports.
    lilv_state_restore (
        state, host.instance, [] (const char*, void*, const void*, uint32_t, uint32_t) {}, nullptr, 0, nullptr);
    lilv_state_free (state);

    // Nothing has been requested here: unlike values set by message, restored ones must be told
    // unprompted.
    expectValues (changed, asValues (host.run()));
    expectValues (changed, asValues (host.run ({ host.get ("") })));
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // gtest has already removed its own flags from the arguments, so only the program name and the
    // bundle folder should remain.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s LV2_BUNDLE\n", argv[0]);
        return 2;
    }
    // Must be set before the tests run, because each fixture builds a World from this path.
    bundlePath = argv[1];
    return RUN_ALL_TESTS();
}
