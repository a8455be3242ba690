// The built LV2 bundle as lilv reads it, with nothing of JUCE in between: what hosts built on lilv
// (jalv, Ardour, Carla, lv2file) learn from its Turtle files. The bundle is copied alone into a
// folder of its own, which becomes lilv's whole search path.

#include "FactoryPresetNames.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const std::string pluginUri = UNDULOR_PRODUCT_URL;

// The presets' names in the factory presets' text.
std::set<std::string> factoryPresetNames()
{
    const auto names = undulor::test::factoryPresetNamesIn (UNDULOR_TEST_PRESET_SOURCE);
    return { names.begin(), names.end() };
}

// A URID map for lilv's states: URIs numbered in the order they are first asked for.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }

    LV2_URID_Map feature { this, &UridMap::map };
};

struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node()
    {
        lilv_node_free (node);
    }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

// lilv's world over a copy of the built bundle, alone in its search path.
class Lv2Bundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("undulor-lv2-bundle-" + std::to_string (::getpid()));
        fs::remove_all (folder);
        fs::create_directories (folder);
        fs::copy (UNDULOR_TEST_LV2_BUNDLE, folder / "Undulor.lv2", fs::copy_options::recursive);

        world = lilv_world_new();
        Node path (lilv_new_string (world, folder.string().c_str()));
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path.node);
        lilv_world_load_all (world);

        Node uri (lilv_new_uri (world, pluginUri.c_str()));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.node);
        ASSERT_NE (plugin, nullptr) << "lilv finds no plug-in <" << pluginUri << "> in " << folder;
    }

    void TearDown() override
    {
        nodes.clear();
        lilv_world_free (world);
        fs::remove_all (folder);
    }

    LilvNode* uri (const char* text)
    {
        nodes.push_back (std::make_unique<Node> (lilv_new_uri (world, text)));
        return nodes.back()->node;
    }

    std::set<std::string> uris (LilvNodes* found)
    {
        std::set<std::string> result;
        LILV_FOREACH (nodes, i, found)
        result.insert (lilv_node_as_uri (lilv_nodes_get (found, i)));
        lilv_nodes_free (found);
        return result;
    }

    fs::path folder;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<std::unique_ptr<Node>> nodes;
};
} // namespace

// A host that offers only the URID map (lv2file, lv2bench, a script) may instantiate the plug-in:
// the host's options and a bounded block length are welcome, not required.
TEST_F (Lv2Bundle, RequiresOnlyTheUridMap)
{
    EXPECT_EQ (uris (lilv_plugin_get_required_features (plugin)), std::set<std::string> { LV2_URID__map });

    const auto optional = uris (lilv_plugin_get_optional_features (plugin));
    EXPECT_EQ (optional.count ("http://lv2plug.in/ns/ext/options#options"), 1u);
    EXPECT_EQ (optional.count ("http://lv2plug.in/ns/ext/buf-size#boundedBlockLength"), 1u);
}

// Every parameter with labelled values (the modes, waveforms, divisions, sync) is an enumeration of
// whole numbers, one label for each whole number from its minimum to its maximum, so that a host
// offers the labels as a menu and sends the number of the label chosen; the other parameters are
// continuous.
TEST_F (Lv2Bundle, DeclaresLabelledParametersAsEnumerationsOfWholeNumbers)
{
    auto* writable = uri (LV2_PATCH__writable);
    auto* portProperty = uri (LV2_CORE__portProperty);
    auto* enumeration = uri (LV2_CORE__enumeration);
    auto* integer = uri (LV2_CORE__integer);
    auto* scalePoint = uri (LV2_CORE__scalePoint);
    auto* minimum = uri (LV2_CORE__minimum);
    auto* maximum = uri (LV2_CORE__maximum);
    auto* value = uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    auto* label = uri ("http://www.w3.org/2000/01/rdf-schema#label");

    LilvNodes* parameters = lilv_plugin_get_value (plugin, writable); // loads the plug-in's data too
    ASSERT_EQ (lilv_nodes_size (parameters), 26u);
    int labelled = 0;

    LILV_FOREACH (nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, i);
        Node name (lilv_world_get (world, parameter, label, nullptr));
        SCOPED_TRACE (name.node != nullptr ? lilv_node_as_string (name.node) : lilv_node_as_uri (parameter));

        LilvNodes* points = lilv_world_find_nodes (world, parameter, scalePoint, nullptr);
        const bool isEnumeration = lilv_world_ask (world, parameter, portProperty, enumeration);
        const bool isInteger = lilv_world_ask (world, parameter, portProperty, integer);

        if (lilv_nodes_size (points) == 0)
        {
            EXPECT_FALSE (isEnumeration);
            EXPECT_FALSE (isInteger);
            lilv_nodes_free (points);
            continue;
        }

        ++labelled;
        EXPECT_TRUE (isEnumeration);
        EXPECT_TRUE (isInteger);

        Node low (lilv_world_get (world, parameter, minimum, nullptr));
        Node high (lilv_world_get (world, parameter, maximum, nullptr));
        ASSERT_NE (low.node, nullptr);
        ASSERT_NE (high.node, nullptr);
        EXPECT_EQ (lilv_node_as_float (low.node), 0.0f);

        std::set<float> values;
        LILV_FOREACH (nodes, j, points)
        {
            Node pointValue (lilv_world_get (world, lilv_nodes_get (points, j), value, nullptr));
            Node pointLabel (lilv_world_get (world, lilv_nodes_get (points, j), label, nullptr));
            ASSERT_NE (pointValue.node, nullptr);
            ASSERT_NE (pointLabel.node, nullptr);
            values.insert (lilv_node_as_float (pointValue.node));
        }

        std::set<float> wholeNumbers;
        for (float v = 0.0f; v <= lilv_node_as_float (high.node); v += 1.0f)
            wholeNumbers.insert (v);
        EXPECT_EQ (values, wholeNumbers);
        lilv_nodes_free (points);
    }

    lilv_nodes_free (parameters);
    // Target, and each of the four modes' Sync, Waveform and Division.
    EXPECT_EQ (labelled, 1 + 4 * 3);
}

// The factory presets as lilv lists and loads them: each a preset of the plug-in with its name,
// holding one property, the plug-in's state.
TEST_F (Lv2Bundle, ListsEveryFactoryPresetAsAStateOfThePlugin)
{
    auto* preset = uri (LV2_PRESETS__Preset);
    auto* label = uri ("http://www.w3.org/2000/01/rdf-schema#label");
    UridMap map;

    LilvNodes* related = lilv_plugin_get_related (plugin, preset);
    std::set<std::string> names;

    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* presetUri = lilv_nodes_get (related, i);
        SCOPED_TRACE (lilv_node_as_uri (presetUri));
        EXPECT_EQ (lilv_world_load_resource (world, presetUri), 1) << "its file, seen from the manifest";

        Node name (lilv_world_get (world, presetUri, label, nullptr));
        ASSERT_NE (name.node, nullptr);
        names.insert (lilv_node_as_string (name.node));

        LilvState* state = lilv_state_new_from_world (world, &map.feature, presetUri);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (std::string (lilv_node_as_uri (lilv_state_get_plugin_uri (state))), pluginUri);
        EXPECT_EQ (std::string (lilv_state_get_label (state)), lilv_node_as_string (name.node));
        EXPECT_EQ (lilv_state_get_num_properties (state), 1u);
        lilv_state_free (state);
    }

    lilv_nodes_free (related);
    EXPECT_EQ (names, factoryPresetNames());
}
