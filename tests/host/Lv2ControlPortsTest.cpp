// The built LV2 bundle, loaded through lilv the way LV2 hosts load it: its control ports with
// their metadata, the values a host holds on them against the values the plug-in really uses,
// through insertion, port changes, state saves and restores and the editor, plus the meter
// ports, the inline display and the notify output.

#include "presets/FactoryPreset.h"
#include "support/RealtimeTrap.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* pluginUri = "urn:vusk:zara-devaz";
constexpr const char* stateKey = "urn:vusk:zara-devaz:StateString";
constexpr const char* inlineDisplayUri = "http://harrisonconsoles.com/lv2/inlinedisplay";
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;

// Set by main() from the command line: the build's bundle folder.
std::string bundlePath;

/** The factory presets' table as the build compiles it; its values are in the ports' units. */
constexpr vuskcomp::presets::FactoryPreset factoryTable[] = {
#include "FactoryPresetTable.inc"
};

/** Values by parameter ID (the port symbol), in the units of the ports. */
using Values = std::map<std::string, float>;

/** What every host must see of each parameter: the port's range, default and unit, and how it
    is shown (a switch, a list of labelled points, or a number). */
struct ExpectedPort
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // URI of a unit of the LV2 units extension; "custom" for our own, "" for none
    bool toggled;
    std::vector<std::string> scalePoints;
};

const std::vector<ExpectedPort> expectedPorts {
    { "input", "Input", 0.0f, 60.0f, 28.0f, LV2_UNITS__db, false, {} },
    { "output", "Output", -24.0f, 24.0f, 0.0f, LV2_UNITS__db, false, {} },
    { "attack", "Attack", 20.0f, 800.0f, 450.0f, "custom", false, {} },
    { "release", "Release", 50.0f, 1100.0f, 450.0f, LV2_UNITS__ms, false, {} },
    { "ratio", "Ratio", 0.0f, 4.0f, 0.0f, "", false, { "4:1", "8:1", "12:1", "20:1", "ALL" } },
    { "mix", "Mix", 0.0f, 100.0f, 100.0f, LV2_UNITS__pc, false, {} },
    { "trim", "Auto Trim", 0.0f, 1.0f, 1.0f, "", true, {} },
    { "active", "In", 0.0f, 1.0f, 1.0f, "", true, {} },
};

/** Non-default values for every parameter, in port units. */
const Values changedValues { { "input", 40.0f }, { "output", -6.5f }, { "attack", 120.0f }, { "release", 700.0f }, { "ratio", 3.0f }, { "mix", 25.0f }, { "trim", 0.0f }, { "active", 0.0f } };

Values defaultValues()
{
    Values values;
    for (const auto& port : expectedPorts)
        values[port.symbol] = port.defaultValue;
    return values;
}

void expectValues (const Values& expected, const Values& actual, const std::string& what)
{
    ASSERT_EQ (expected.size(), actual.size()) << what;
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (actual.count (id), 1u) << what << ": nothing for " << id;
        EXPECT_NEAR (value, actual.at (id), 1.0e-3f * std::max (1.0f, std::abs (value))) << what << ": " << id;
    }
}

//==============================================================================
/** urid:map and urid:unmap over a plain table. */
class UridTable final
{
public:
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);

        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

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
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundlePath + "/").c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);

        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~World()
    {
        for (auto& entry : nodes)
            lilv_node_free (entry.second);
        lilv_world_free (world);
    }

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    /** A node for a URI, freed with the world. */
    const LilvNode* uri (const std::string& text)
    {
        auto& node = nodes[text];
        if (node == nullptr)
            node = lilv_new_uri (world, text.c_str());
        return node;
    }

    const LilvPort* port (const std::string& symbol)
    {
        auto* node = lilv_new_string (world, symbol.c_str());
        const auto* result = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        return result;
    }

    uint32_t indexOf (const std::string& symbol) { return lilv_port_get_index (plugin, port (symbol)); }

    bool is (const LilvPort* p, const char* classUri) { return lilv_port_is_a (plugin, p, uri (classUri)); }

    std::string symbolOf (uint32_t index)
    {
        return lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, index)));
    }

    /** The symbols of the control input ports a user sets: all but the designated ones. */
    std::vector<std::string> userControlInputs()
    {
        std::vector<std::string> symbols;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* p = lilv_plugin_get_port_by_index (plugin, i);
            auto* designation = lilv_port_get (plugin, p, uri (LV2_CORE__designation));
            if (designation == nullptr && is (p, LV2_CORE__ControlPort) && is (p, LV2_CORE__InputPort))
                symbols.push_back (symbolOf (i));
            lilv_node_free (designation);
        }
        return symbols;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

private:
    std::map<std::string, LilvNode*> nodes;
};

//==============================================================================
/** The text of a state blob as the plug-in's state interface stores it: JUCE's base-64
    variant ("size.chars", six bits a character, low bits first) around JUCE's binary XML
    wrapper (magic, length, text). */
std::string stateXml (const std::string& stored)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = stored.find ('.');
    if (dot == std::string::npos)
        return {};

    std::vector<uint8_t> bytes ((size_t) std::strtoul (stored.substr (0, dot).c_str(), nullptr, 10), 0);
    size_t bit = 0;
    for (const auto c : stored.substr (dot + 1))
    {
        const auto value = alphabet.find (c);
        if (value == std::string::npos)
            continue;
        for (int k = 0; k < 6; ++k, ++bit)
            if (bit / 8 < bytes.size() && ((value >> k) & 1u) != 0)
                bytes[bit / 8] = (uint8_t) (bytes[bit / 8] | (1u << (bit % 8)));
    }

    if (bytes.size() < 8)
        return {};
    return std::string (bytes.begin() + 8, bytes.end());
}

/** The parameter values in a state's XML, in port units (mix is stored as a proportion). */
Values valuesInStateXml (const std::string& xml)
{
    Values values;
    static const std::regex param ("<PARAM id=\"(\\w+)\" value=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator (xml.begin(), xml.end(), param); it != std::sregex_iterator(); ++it)
    {
        const auto id = (*it)[1].str();
        const auto value = std::strtof ((*it)[2].str().c_str(), nullptr);
        values[id] = id == "mix" ? value * 100.0f : value;
    }
    return values;
}

//==============================================================================
/** One instance with the features the plug-in requires, a buffer on every port, and the
    control ports at their defaults, as a host inserts a plug-in. */
class Host final
{
public:
    Host (World& w, UridTable& u) : world (w), urids (u)
    {
        const auto numPorts = lilv_plugin_get_num_ports (world.plugin);
        audio.assign (numPorts, std::vector<float> (blockSize, 0.0f));
        controls.assign (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (world.plugin, nullptr, nullptr, controls.data());
        for (auto& value : controls)
            value = std::isnan (value) ? 0.0f : value;

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, index);

            if (world.is (port, LV2_ATOM__AtomPort))
            {
                // The capacity the plug-in asks for; the input gets room for large test events.
                auto* size = lilv_port_get (world.plugin, port, world.uri (LV2_RESIZE_PORT__minimumSize));
                const auto bytes = size != nullptr ? (uint32_t) lilv_node_as_int (size) : 8192u;
                lilv_node_free (size);

                const auto isInput = world.is (port, LV2_CORE__InputPort);
                auto& buffer = isInput ? control : notify;
                buffer.assign ((isInput ? 4 * bytes : bytes) / sizeof (uint64_t), 0);
                (isInput ? controlCapacity : notifyCapacity) = (uint32_t) (buffer.size() * sizeof (uint64_t));
                lilv_instance_connect_port (instance, index, buffer.data());
            }
            else if (world.is (port, LV2_CORE__AudioPort))
            {
                lilv_instance_connect_port (instance, index, audio[index].data());
            }
            else
            {
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
        }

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

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    /** The host's value on a control port; a port the plug-in lacks fails the test. */
    float& port (const std::string& symbol)
    {
        if (world.port (symbol) == nullptr)
        {
            ADD_FAILURE() << "the plug-in has no port '" << symbol << "'";
            return missingPort;
        }
        return controls[world.indexOf (symbol)];
    }

    /** The host's values on the eight parameter ports. */
    Values portValues()
    {
        Values values;
        for (const auto& expected : expectedPorts)
            values[expected.symbol] = port (expected.symbol);
        return values;
    }

    void setPorts (const Values& values)
    {
        for (const auto& [symbol, value] : values)
            port (symbol) = value;
    }

    /** Runs one block: a sine of this peak level on every audio input (0: silence), and the
        given atoms (as forged by the functions) in the control input. */
    void run (float level = 0.0f, const std::vector<std::function<void (LV2_Atom_Forge&)>>& atoms = {})
    {
        for (uint32_t index = 0; index < audio.size(); ++index)
            if (world.is (lilv_plugin_get_port_by_index (world.plugin, index), LV2_CORE__InputPort))
                for (uint32_t i = 0; i < blockSize; ++i)
                    audio[index][i] = level * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * (double) (samplesRun + i) / sampleRate);
        samplesRun += blockSize;

        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.data()), controlCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& atom : atoms)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            atom (forge);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        // The notify output: an empty chunk of the whole capacity for the plug-in to fill.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = notifyCapacity - (uint32_t) sizeof (LV2_Atom);

        realtimetrap::CountingScope trap;
        lilv_instance_run (instance, blockSize);
        lastRunAllocations = trap.counts().allocations + trap.counts().deallocations;
    }

    /** The processor's own values, from the state it stores (no lilv involved). */
    Values pluginValues()
    {
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            return {};

        struct Stored
        {
            Host& host;
            std::string text;
        } stored { *this, {} };

        state->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status {
                auto& s = *static_cast<Stored*> (handle);
                if (key == s.host.urids.map (stateKey))
                    s.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                return LV2_STATE_SUCCESS;
            },
            &stored,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            nullptr);

        return valuesInStateXml (stateXml (stored.text));
    }

    /** A state as a host saves a session or a preset: the port values and the plug-in's state. */
    std::string saveState()
    {
        auto* state = lilv_state_new_from_instance (
            world.plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
            [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
                auto& host = *static_cast<Host*> (self);
                *size = sizeof (float);
                *type = host.urids.map (LV2_ATOM__Float);
                return &host.port (symbol);
            },
            this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);

        if (state == nullptr)
            return {};

        char* text = lilv_state_to_string (world.world, &urids.mapFeature, &urids.unmapFeature, state, "urn:vusk:test-state", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }

    /** Applies a preset the bundle describes, as hosts do: its port values set the ports. */
    bool restorePreset (const LilvNode* preset)
    {
        auto* state = lilv_state_new_from_world (world.world, &urids.mapFeature, preset);
        if (state == nullptr)
            return false;

        lilv_state_restore (
            state, instance,
            [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
                auto& host = *static_cast<Host*> (self);
                if (size == sizeof (float) && type == host.urids.map (LV2_ATOM__Float))
                    host.port (symbol) = *static_cast<const float*> (value);
                else
                    ADD_FAILURE() << "the preset's value for '" << symbol << "' is no float";
            },
            this, 0, nullptr);
        lilv_state_free (state);
        return true;
    }

    /** Restores a saved state; without its port values, as for a session saved when the
        plug-in had no control ports. */
    bool restore (const std::string& text, bool withPortValues)
    {
        auto* state = lilv_state_new_from_string (world.world, &urids.mapFeature, text.c_str());
        if (state == nullptr)
            return false;

        restoringPortValues = withPortValues;
        lilv_state_restore (
            state, instance,
            [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
                auto& host = *static_cast<Host*> (self);
                if (host.restoringPortValues && size == sizeof (float) && type == host.urids.map (LV2_ATOM__Float))
                    host.port (symbol) = *static_cast<const float*> (value);
            },
            this, 0, nullptr);
        lilv_state_free (state);
        return true;
    }

    /** The notify output of the last run, checked as a careful host reads it: false if the
        sequence or any event in it claims more bytes than the buffer holds. */
    bool notifyIsWellFormed (std::string& problem, size_t& midiEvents) const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (notify.data());
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (bytes);
        midiEvents = 0;

        if ((uint64_t) sizeof (LV2_Atom) + sequence->atom.size > notifyCapacity)
        {
            problem = "the sequence claims " + std::to_string (sequence->atom.size) + " bytes in a buffer of " + std::to_string (notifyCapacity);
            return false;
        }

        const auto end = sizeof (LV2_Atom) + (size_t) sequence->atom.size;
        auto offset = sizeof (LV2_Atom_Sequence);
        while (offset < end)
        {
            if (offset + sizeof (LV2_Atom_Event) > end)
            {
                problem = "an event header runs past the sequence's end";
                return false;
            }
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes + offset);
            const auto next = offset + sizeof (LV2_Atom_Event) + lv2_atom_pad_size (event->body.size);
            if (next > end)
            {
                problem = "an event of " + std::to_string (event->body.size) + " bytes runs past the sequence's end";
                return false;
            }
            if (event->body.type == urids.map (LV2_MIDI__MidiEvent))
                ++midiEvents;
            offset = next;
        }
        return true;
    }

    World& world;
    UridTable& urids;
    LilvInstance* instance = nullptr;
    size_t lastRunAllocations = 0;
    int queueDrawCalls = 0;

private:
    int64_t maxBlockLength = blockSize;
    LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int64_t), urids.map (LV2_ATOM__Long), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    struct QueueDraw
    {
        void* handle;
        void (*queueDraw) (void*);
    } queueDraw { this, [] (void* self) { ++static_cast<Host*> (self)->queueDrawCalls; } };
    const std::string queueDrawUri = std::string (inlineDisplayUri) + "#queue_draw";
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature queueDrawFeature { queueDrawUri.c_str(), &queueDraw };
    const LV2_Feature* features[6] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, &queueDrawFeature, nullptr };

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<uint64_t> control, notify;
    uint32_t controlCapacity = 0, notifyCapacity = 0;
    uint64_t samplesRun = 0;
    bool restoringPortValues = false;
    float missingPort = 0.0f;
};

//==============================================================================
/** The plug-in's own UI (its editor) opened as an X11 host opens it, with instance access,
    recording what it writes to the host's ports. Empty when there is no display. */
class UiSession final
{
public:
    explicit UiSession (Host& h) : host (h)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 500, 0, 0, 0);
        XMapWindow (display, parent);
        XFlush (display);

        auto* uis = lilv_plugin_get_uis (host.world.plugin);
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        lilv_uis_free (uis);

        if (library == nullptr)
            return;

        auto* entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
            if (uiUri == descriptor->URI)
                break;

        if (descriptor == nullptr)
            return;

        instanceAccess.data = lilv_instance_get_handle (host.instance);
        parentFeature.data = reinterpret_cast<void*> (parent);
        handle = descriptor->instantiate (
            descriptor, pluginUri, bundlePath.c_str(),
            [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
                auto& self = *static_cast<UiSession*> (controller);
                if (protocol == 0 && size == sizeof (float))
                    self.writes.emplace_back (port, *static_cast<const float*> (buffer));
            },
            this, &widget, features);

        if (handle != nullptr)
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~UiSession()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (library != nullptr)
            dlclose (library);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    UiSession (const UiSession&) = delete;
    UiSession& operator= (const UiSession&) = delete;

    bool isOpen() const { return handle != nullptr && idle != nullptr; }

    /** Gives the UI its idle calls for a while, as a host's GUI loop does. */
    void pump (std::chrono::milliseconds duration = std::chrono::milliseconds (400))
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
        {
            idle->idle (handle);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    /** The last value written to each port since the last call, by port symbol; the host
        takes them into its ports, as hosts do. */
    Values takeWrites()
    {
        Values last;
        for (const auto& [port, value] : writes)
            last[host.world.symbolOf (port)] = value;
        writes.clear();
        host.setPorts (last);
        return last;
    }

private:
    Host& host;
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    std::string uiUri;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::vector<std::pair<uint32_t, float>> writes;

    LV2_Feature mapFeature { LV2_URID__map, &host.urids.mapFeature };
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, nullptr };
    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &instanceAccess, &parentFeature, &idleFeature, nullptr };
};

//==============================================================================
class Lv2ControlPorts : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (world.plugin, nullptr) << "no " << pluginUri << " in " << bundlePath; }

    std::string metadataString (const LilvPort* port, const char* predicate)
    {
        auto* node = lilv_port_get (world.plugin, port, world.uri (predicate));
        std::string text = node != nullptr ? lilv_node_as_string (node) : "";
        lilv_node_free (node);
        return text;
    }

    /** The state an instance saves with every port at changedValues; empty if none was made. */
    std::string stateWithChangedValues()
    {
        Host host (world, urids);
        if (host.instance == nullptr)
            return {};
        host.setPorts (changedValues);
        host.run();
        return host.saveState();
    }

    UridTable urids;
    World world;
};

TEST_F (Lv2ControlPorts, EveryParameterIsAControlPortWithItsRangeDefaultUnitAndTooltip)
{
    for (const auto& expected : expectedPorts)
    {
        SCOPED_TRACE (expected.symbol);
        const auto* port = world.port (expected.symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (world.is (port, LV2_CORE__InputPort) && world.is (port, LV2_CORE__ControlPort));

        auto* name = lilv_port_get_name (world.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), expected.name);
        lilv_node_free (name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (world.plugin, port, &def, &min, &max);
        ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (def), expected.defaultValue);
        EXPECT_FLOAT_EQ (lilv_node_as_float (min), expected.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (max), expected.maximum);
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);

        // The tooltip the editor shows, for the host's own tooltip.
        EXPECT_GT (metadataString (port, LILV_NS_RDFS "comment").size(), 10u);

        auto* unit = lilv_port_get (world.plugin, port, world.uri (LV2_UNITS__unit));
        if (std::string (expected.unit).empty())
            EXPECT_EQ (unit, nullptr);
        else if (std::string (expected.unit) == "custom")
        {
            ASSERT_NE (unit, nullptr);
            auto* render = lilv_world_get (world.world, unit, world.uri (LV2_UNITS__render), nullptr);
            ASSERT_NE (render, nullptr) << "a unit of our own needs a units:render format for hosts";
            EXPECT_EQ (std::string (lilv_node_as_string (render)), "%.0f \xc2\xb5s");
            lilv_node_free (render);
        }
        else
        {
            ASSERT_NE (unit, nullptr);
            EXPECT_STREQ (lilv_node_as_uri (unit), expected.unit);
        }
        lilv_node_free (unit);

        // Switches are switches; the ratio a list of its five ratios; the rest numbers.
        const auto hasProperty = [&] (const char* property) { return lilv_port_has_property (world.plugin, port, world.uri (property)); };
        EXPECT_EQ (hasProperty (LV2_CORE__toggled), expected.toggled);
        EXPECT_EQ (hasProperty (LV2_CORE__enumeration), ! expected.scalePoints.empty());
        EXPECT_EQ (hasProperty (LV2_CORE__integer), expected.toggled || ! expected.scalePoints.empty());

        std::map<float, std::string> points;
        auto* scalePoints = lilv_port_get_scale_points (world.plugin, port);
        LILV_FOREACH (scale_points, i, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, i);
            points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (scalePoints);

        std::map<float, std::string> expectedPoints;
        for (size_t i = 0; i < expected.scalePoints.size(); ++i)
            expectedPoints[(float) i] = expected.scalePoints[i];
        EXPECT_EQ (points, expectedPoints);
    }

    // The eight and nothing else for a user to set (freewheel and enable are the host's).
    auto symbols = world.userControlInputs();
    std::sort (symbols.begin(), symbols.end());
    std::vector<std::string> expectedSymbols;
    for (const auto& expected : expectedPorts)
        expectedSymbols.push_back (expected.symbol);
    std::sort (expectedSymbols.begin(), expectedSymbols.end());
    EXPECT_EQ (symbols, expectedSymbols);

    // The parameters are no patch properties any more: hosts would show them twice.
    auto* writable = lilv_plugin_get_value (world.plugin, world.uri (LV2_PATCH__writable));
    EXPECT_EQ (lilv_nodes_size (writable), 0u);
    lilv_nodes_free (writable);
}

TEST_F (Lv2ControlPorts, MetersAreOutputPorts)
{
    for (const auto* symbol : { "gain_reduction", "output_level" })
    {
        SCOPED_TRACE (symbol);
        const auto* port = world.port (symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (world.is (port, LV2_CORE__OutputPort) && world.is (port, LV2_CORE__ControlPort));
        EXPECT_EQ (metadataString (port, LV2_UNITS__unit), LV2_UNITS__db);
        EXPECT_FALSE (metadataString (port, LILV_NS_RDFS "comment").empty());
    }
}

TEST_F (Lv2ControlPorts, EveryFactoryPresetIsListedAndAppliesItsValues)
{
    // The presets the bundle offers are the table's, and no other (the processor's one
    // program would be a dead one).
    auto* presets = lilv_plugin_get_related (world.plugin, world.uri (LV2_PRESETS__Preset));
    std::map<std::string, const LilvNode*> byLabel;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.world, preset);
        auto* label = lilv_world_get (world.world, preset, world.uri (LILV_NS_RDFS "label"), nullptr);
        byLabel[label != nullptr ? lilv_node_as_string (label) : ""] = preset;
        lilv_node_free (label);
    }
    EXPECT_EQ (byLabel.size(), std::size (factoryTable));

    for (const auto& preset : factoryTable)
    {
        SCOPED_TRACE (preset.name);
        ASSERT_EQ (byLabel.count (preset.name), 1u) << "not in the bundle";

        // Applied as hosts apply a preset (lilv's state restore setting the ports), from
        // values away from the preset's.
        Host host (world, urids);
        ASSERT_NE (host.instance, nullptr);
        host.setPorts (changedValues);
        host.run();
        ASSERT_TRUE (host.restorePreset (byLabel[preset.name]));
        host.run();

        const Values expected { { "input", preset.inputDb }, { "output", preset.outputDb }, { "attack", preset.attackUs }, { "release", preset.releaseMs }, { "ratio", (float) preset.ratioIndex }, { "mix", preset.mixPercent }, { "trim", preset.trim ? 1.0f : 0.0f }, { "active", preset.active ? 1.0f : 0.0f } };
        expectValues (expected, host.portValues(), "host");
        expectValues (expected, host.pluginValues(), "plug-in");
    }
    lilv_nodes_free (presets);
}

TEST_F (Lv2ControlPorts, AtInsertionTheHostsDefaultsAreThePluginsValues)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run();
    host.run();

    expectValues (defaultValues(), host.portValues(), "host");
    expectValues (defaultValues(), host.pluginValues(), "plug-in");
}

TEST_F (Lv2ControlPorts, PortChangesReachThePluginAndNothingElseMovesIt)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run();

    host.setPorts (changedValues);
    host.run();
    expectValues (changedValues, host.pluginValues(), "after the host set every port");
    if (realtimetrap::isAvailable())
    {
        EXPECT_EQ (host.lastRunAllocations, 0u) << "applying port values allocated";
    }

    // One port back: that one follows, the others stay.
    auto expected = changedValues;
    expected["input"] = 28.0f;
    host.port ("input") = 28.0f;
    host.run();
    expectValues (expected, host.pluginValues(), "after the host set one port");

    // A port at NaN or beyond its range: ignored, or held at the range's end.
    host.port ("output") = std::numeric_limits<float>::quiet_NaN();
    host.port ("release") = 5000.0f;
    host.run();
    expected["release"] = 1100.0f;
    expectValues (expected, host.pluginValues(), "after NaN and out-of-range ports");
}

TEST_F (Lv2ControlPorts, SaveAndReopenKeepsEveryValue)
{
    std::string saved;
    {
        Host host (world, urids);
        ASSERT_NE (host.instance, nullptr);
        host.run();
        host.setPorts (changedValues);
        host.run();
        saved = host.saveState();
        ASSERT_FALSE (saved.empty());
    }

    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (host.restore (saved, true));
    for (int i = 0; i < 3; ++i)
        host.run();

    expectValues (changedValues, host.portValues(), "host after reopening");
    expectValues (changedValues, host.pluginValues(), "plug-in after reopening");
}

// Sessions and presets saved before the parameters were ports hold the plug-in's state and no
// port values; the host's ports then stay where they were.
TEST_F (Lv2ControlPorts, AStateWithoutPortValuesIsNotUndoneByThePorts)
{
    const auto saved = stateWithChangedValues();
    ASSERT_FALSE (saved.empty());

    for (const auto runFirst : { false, true })
    {
        SCOPED_TRACE (runFirst ? "restored into a running instance" : "restored before the first run");
        Host host (world, urids);
        ASSERT_NE (host.instance, nullptr);
        if (runFirst)
            host.run();

        ASSERT_TRUE (host.restore (saved, false));
        for (int i = 0; i < 3; ++i)
            host.run();
        expectValues (defaultValues(), host.portValues(), "host ports");
        expectValues (changedValues, host.pluginValues(), "plug-in");

        // The host's next change of a port still counts.
        host.port ("attack") = 300.0f;
        host.run();
        auto expected = changedValues;
        expected["attack"] = 300.0f;
        expectValues (expected, host.pluginValues(), "after the host set attack");
    }
}

TEST_F (Lv2ControlPorts, TheEditorTellsTheHostTheTrueValuesAndNeverEchoesTheHost)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run();

    // A state restored without port values (as from an older session): the host still shows
    // the defaults until the editor tells it otherwise.
    const auto saved = stateWithChangedValues();
    ASSERT_FALSE (saved.empty());
    ASSERT_TRUE (host.restore (saved, false));
    host.run();

    UiSession ui (host);
    if (! ui.isOpen())
        GTEST_SKIP() << "no X display for the plug-in's UI (run under xvfb-run)";

    ui.pump();
    expectValues (changedValues, ui.takeWrites(), "values the UI wrote to the host's ports");
    host.run();
    expectValues (changedValues, host.pluginValues(), "plug-in after the host took the UI's values");

    // Values the host sets are not written back.
    host.port ("input") = 10.0f;
    host.port ("ratio") = 1.0f;
    host.run();
    ui.pump (std::chrono::milliseconds (200));
    EXPECT_TRUE (ui.takeWrites().empty()) << "the UI echoed the host's own changes";

    // A change on the plug-in's side while the editor is open (here a state, as a preset
    // loaded by the host's state interface) reaches the host.
    Host fresh (world, urids);
    ASSERT_NE (fresh.instance, nullptr);
    fresh.run();
    ASSERT_TRUE (host.restore (fresh.saveState(), false));
    ui.pump();
    const auto writes = ui.takeWrites();
    for (const auto& [symbol, value] : writes)
        EXPECT_NEAR (value, defaultValues().at (symbol), 1.0e-3f) << symbol;
    EXPECT_EQ (writes.size(), changedValues.size()) << "every value that changed, once";
    host.run();
    expectValues (defaultValues(), host.portValues(), "host ports after the second restore");
}

TEST_F (Lv2ControlPorts, MeterPortsShowGainReductionAndOutputLevel)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    const auto meters = [&] { return std::pair (host.port ("gain_reduction"), host.port ("output_level")); };

    host.run();
    EXPECT_EQ (meters(), std::pair (0.0f, -70.0f)) << "silence";

    host.port ("input") = 50.0f;
    for (int i = 0; i < 40; ++i)
        host.run (0.5f);
    const auto [grDb, levelDb] = meters();
    EXPECT_GT (grDb, 6.0f);
    EXPECT_LE (grDb, 30.0f);
    EXPECT_GT (levelDb, -40.0f);
    EXPECT_LE (levelDb, 6.0f);
    EXPECT_GT (host.queueDrawCalls, 0) << "the inline display is never asked to redraw";

    for (int i = 0; i < 400; ++i)
        host.run();
    EXPECT_EQ (meters().second, -70.0f) << "silence again";
}

TEST_F (Lv2ControlPorts, TheInlineDisplayDrawsWithinTheSizeItIsGivenAndAllocatesOnlyOnce)
{
    struct Surface
    {
        unsigned char* data;
        int width, height, stride;
    };
    struct Interface
    {
        Surface* (*render) (LV2_Handle, uint32_t, uint32_t);
    };

    auto* extension = lilv_plugin_get_value (world.plugin, world.uri (LV2_CORE__extensionData));
    EXPECT_TRUE (lilv_nodes_contains (extension, world.uri (std::string (inlineDisplayUri) + "#interface")));
    lilv_nodes_free (extension);

    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    const auto* display = static_cast<const Interface*> (lilv_instance_get_extension_data (host.instance, (std::string (inlineDisplayUri) + "#interface").c_str()));
    ASSERT_NE (display, nullptr);

    host.port ("input") = 50.0f;
    for (int i = 0; i < 40; ++i)
        host.run (0.5f);

    // The host draws outside the audio thread: the first drawing may take the memory it
    // needs, for good; from then on the same pixels are drawn again, with no allocation.
    const auto* first = display->render (lilv_instance_get_handle (host.instance), 120, 60);
    ASSERT_NE (first, nullptr);
    const auto* pixels = first->data;

    struct Size
    {
        uint32_t width, maxHeight;
    };
    for (const auto size : { Size { 120, 60 }, Size { 60, 200 }, Size { 2000, 2000 }, Size { 40, 3 }, Size { 0, 0 } })
    {
        SCOPED_TRACE (std::to_string (size.width) + " x " + std::to_string (size.maxHeight));
        Surface* surface = nullptr;
        {
            realtimetrap::CountingScope trap;
            surface = display->render (lilv_instance_get_handle (host.instance), size.width, size.maxHeight);
            if (realtimetrap::isAvailable())
            {
                EXPECT_EQ (trap.counts().allocations + trap.counts().mutexLocks, 0u);
            }
        }

        if (size.width < 8 || size.maxHeight < 4)
        {
            EXPECT_EQ (surface, nullptr) << "no room to draw in";
            continue;
        }

        ASSERT_NE (surface, nullptr);
        EXPECT_EQ (surface->data, pixels) << "the pixels the host was given moved";
        EXPECT_GT (surface->width, 0);
        EXPECT_LE ((uint32_t) surface->width, size.width);
        EXPECT_GT (surface->height, 0);
        EXPECT_LE ((uint32_t) surface->height, size.maxHeight);
        EXPECT_GE (surface->stride, surface->width * 4);

        // Compressing: some of the strip is the meter's red bar.
        size_t red = 0;
        for (int y = 0; y < surface->height; ++y)
            for (int x = 0; x < surface->width; ++x)
                red += reinterpret_cast<const uint32_t*> (surface->data + y * surface->stride)[x] == 0xFFB01020u;
        EXPECT_GT (red, 0u);
    }
}

TEST_F (Lv2ControlPorts, AnEventTooLargeForTheNotifyOutputIsNeverHalfWritten)
{
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    host.run();

    // MIDI the plug-in was never meant to take, close to the size of the whole notify buffer.
    for (const auto bytes : { 8u, 8200u, 8740u, 8760u, 20000u })
    {
        SCOPED_TRACE (std::to_string (bytes) + " bytes of MIDI");
        const std::vector<uint8_t> message (bytes, 0xF0);
        host.run (0.0f, { [&] (LV2_Atom_Forge& forge) {
                      lv2_atom_forge_atom (&forge, (uint32_t) message.size(), urids.map (LV2_MIDI__MidiEvent));
                      lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
                  } });

        std::string problem;
        size_t midiEvents = 0;
        EXPECT_TRUE (host.notifyIsWellFormed (problem, midiEvents)) << problem;
        EXPECT_EQ (midiEvents, 0u) << "MIDI passed through a plug-in that takes none";
    }
    expectValues (defaultValues(), host.pluginValues(), "plug-in");
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s LV2_BUNDLE\n", argv[0]);
        return 2;
    }
    bundlePath = argv[1];

    // The editor reads its settings from HOME: a private one, with the update check off, so
    // that no test talks to a server or depends on the user's settings.
    auto home = std::filesystem::temp_directory_path() / ("vuskcomp-lv2-test-" + std::to_string (::getpid()));
    std::filesystem::create_directories (home / "VUSK");
    std::ofstream (home / "VUSK" / "VUSK ZARA DEVAZ.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"autoCheckUpdates\" val=\"0\"/>\n</PROPERTIES>\n";
    ::setenv ("HOME", home.c_str(), 1);

    // A desktop's window manager creates these atoms, which JUCE's windows use and look up
    // once, when the plug-in first starts JUCE; a bare X server has none until someone creates
    // them, and forgets them when its last client leaves, so this connection stays open.
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

    const auto result = RUN_ALL_TESTS();
    if (display != nullptr)
        XCloseDisplay (display);
    std::filesystem::remove_all (home);
    return result;
}
