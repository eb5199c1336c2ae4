// The bundle as hosts discover it: lilv reads the build tree's Turtle,
// finds the plugin and its ports, and loads the library it points to.

#include "support/module.hpp"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace tovric_test;

namespace {

// These three macros stand for string literals, so a term is appended by literal concatenation at
// compile time: LV2_CORE "AudioPort" becomes one URI. A runtime name can't be joined that way and
// goes through std::string, as in PedalboardNamesFit.
#define LV2_CORE "http://lv2plug.in/ns/lv2core#"
#define MOD "http://moddevices.com/ns/mod#"
#define MODGUI "http://moddevices.com/ns/modgui#"

// One lilv world serves the whole suite, since discovery reads the same bundles for every test.
// Each test gets the plugin looked up afresh and a list of the nodes it made, which go before the
// world does.
class BundleTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Exactly what a user does: LV2_PATH pointing at the build tree's
    // folder of bundles.
    setenv("LV2_PATH", TOVRIC_LV2_PATH, 1);
    world = lilv_world_new();
    // The core vocabulary defines the plugin classes; hosts find it in
    // their system path, which here would bring in every installed plugin.
    LilvNode* core =
        lilv_new_file_uri(world, nullptr, TOVRIC_SYSTEM_LV2_DIR "/core.lv2/");
    // Bundle URIs end in a slash, hence the one after core.lv2 above. The node is only needed for
    // this call and is freed here, as node() and its list belong to a test instance and this
    // function is static.
    lilv_world_load_bundle(world, core);
    lilv_node_free(core);
    lilv_world_load_all(world);
  }
  static void TearDownTestSuite() {
    lilv_world_free(world);
    world = nullptr;
  }

  // The plugin belongs to the world's collection, so it is borrowed and no test frees it. A fatal
  // failure here makes gtest skip the test body, so the tests use plugin without checking it
  // again.
  void SetUp() override {
    LilvNode* uri = lilv_new_uri(world, plugin_uri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    ASSERT_NE(plugin, nullptr) << "no plugin at " << plugin_uri;
  }

  // Makes a URI node that the fixture owns: callers pass it straight into a lilv call and must not
  // free it. Nodes made in a loop pile up until TearDown, which also runs after an ASSERT has left
  // the test early.
  LilvNode* node(const char* uri) {
    LilvNode* n = lilv_new_uri(world, uri);
    owned.push_back(n);
    return n;
  }
  void TearDown() override {
    for (LilvNode* n : owned) {
      lilv_node_free(n);
    }
  }

  static LilvWorld* world;
  const LilvPlugin* plugin = nullptr;
  std::vector<LilvNode*> owned;
};

LilvWorld* BundleTest::world = nullptr;

TEST_F(BundleTest, OnePluginAtTheUri) {
  const LilvPlugins* all = lilv_world_get_all_plugins(world);
  // The core vocabulary loaded beside it holds classes and no plugin, so a count other than one
  // means that the search path brought in something else or missed the bundle.
  EXPECT_EQ(lilv_plugins_size(all), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_get_uri(plugin)), plugin_uri);
  EXPECT_TRUE(lilv_plugin_verify(plugin));
}

TEST_F(BundleTest, BinaryIsTheBuiltModule) {
  char* path = lilv_file_uri_parse(
      lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
  ASSERT_NE(path, nullptr);
  // Both paths are resolved before the comparison, so that symbolic links or relative parts don't
  // make one file look like two. realpath returns null for a path that doesn't exist, so the
  // assertions also prove that both files are there. Its results go to free(), lilv's own string
  // to lilv_free().
  char* expected = realpath(TOVRIC_MODULE_PATH, nullptr);
  char* actual = realpath(path, nullptr);
  ASSERT_NE(expected, nullptr);
  ASSERT_NE(actual, nullptr);
  EXPECT_STREQ(actual, expected);
  std::free(expected);
  std::free(actual);
  lilv_free(path);
}

// The Turtle describes the ports that the source defines.
TEST_F(BundleTest, FourPerSampleFloatPorts) {
  // Fatal, because the loop below looks ports up by index and needs the Turtle and the source
  // table to agree on how many there are.
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), tovric::port_count);
  LilvNode* audio = node(LV2_CORE "AudioPort");
  LilvNode* control = node(LV2_CORE "ControlPort");
  LilvNode* cv = node(LV2_CORE "CVPort");
  for (const tovric::PortInfo& expected : tovric::ports) {
    // The lookup uses the index stored in the entry, not the entry's place in the table, because
    // the index is what a host passes to connect_port.
    const uint32_t i = expected.index;
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
                 expected.symbol);
    EXPECT_TRUE(lilv_port_is_a(plugin, port,
                               node(expected.is_output ? LV2_CORE "OutputPort"
                                                       : LV2_CORE "InputPort")))
        << "port " << i;
    EXPECT_TRUE(lilv_port_is_a(plugin, port, audio)) << "port " << i;
    // A port can have several classes in Turtle, so being an AudioPort doesn't rule out the
    // others; they are excluded one by one.
    EXPECT_FALSE(lilv_port_is_a(plugin, port, control)) << "port " << i;
    EXPECT_FALSE(lilv_port_is_a(plugin, port, cv)) << "port " << i;
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_NE(name, nullptr) << "port " << i;
    lilv_node_free(name);
    LilvNodes* comments =
        lilv_port_get_value(plugin, port, node(LILV_NS_RDFS "comment"));
    EXPECT_EQ(lilv_nodes_size(comments), 1u) << "port " << i;
    lilv_nodes_free(comments);
  }
}

TEST_F(BundleTest, MetadataIsComplete) {
  LilvNode* name = lilv_plugin_get_name(plugin);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(lilv_node_as_string(name), "Tovric");
  lilv_node_free(name);
  EXPECT_STREQ(lilv_node_as_uri(
                   lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))),
               LV2_CORE "UtilityPlugin");

  // The four getters share one signature, so a table of function pointers covers them. Each
  // returns a node that the caller has to free.
  for (LilvNode* (*field)(const LilvPlugin*) :
       {lilv_plugin_get_author_name, lilv_plugin_get_author_email,
        lilv_plugin_get_author_homepage, lilv_plugin_get_project}) {
    LilvNode* value = field(plugin);
    EXPECT_NE(value, nullptr);
    lilv_node_free(value);
  }
  for (const char* predicate :
       {LILV_NS_DOAP "license", LILV_NS_DOAP "shortdesc",
        LILV_NS_RDFS "comment"}) {
    LilvNodes* values = lilv_plugin_get_value(plugin, node(predicate));
    EXPECT_EQ(lilv_nodes_size(values), 1u) << predicate;
    lilv_nodes_free(values);
  }

  // Yields -1 unless the property has exactly one value. No version number is negative, so a
  // missing or repeated entry fails the comparison instead of passing as 0.
  auto version = [&](const char* predicate) {
    LilvNodes* values = lilv_plugin_get_value(plugin, node(predicate));
    const int v = values != nullptr && lilv_nodes_size(values) == 1
                      ? lilv_node_as_int(lilv_nodes_get_first(values))
                      : -1;
    lilv_nodes_free(values);
    return v;
  };
  // The Turtle's version is the project's, configured by CMake.
  EXPECT_EQ(version(LV2_CORE "minorVersion"), TOVRIC_VERSION_MINOR);
  EXPECT_EQ(version(LV2_CORE "microVersion"), TOVRIC_VERSION_MICRO);
}

// What a pedalboard prints: a maker and a plugin name short enough for the
// plugin bar, a short name on every jack, and the pedal's own files.
TEST_F(BundleTest, PedalboardNamesFit) {
  // Returns an empty text unless there is exactly one value. Empty text would pass a length limit,
  // so each limit is paired with a comparison against the expected name.
  auto one = [&](const char* predicate) {
    LilvNodes* values = lilv_plugin_get_value(plugin, node(predicate));
    std::string text = values != nullptr && lilv_nodes_size(values) == 1
                           ? lilv_node_as_string(lilv_nodes_get_first(values))
                           : "";
    lilv_nodes_free(values);
    return text;
  };
  EXPECT_EQ(one(MOD "brand"), "Kuvet");
  EXPECT_LE(one(MOD "brand").size(), 11u);
  EXPECT_EQ(one(MOD "label"), "Tovric");
  EXPECT_LE(one(MOD "label").size(), 16u);
  // The pedal prints its own names: the same, within the same limits.
  LilvNodes* guis = lilv_plugin_get_value(plugin, node(MODGUI "gui"));
  ASSERT_EQ(lilv_nodes_size(guis), 1u);
  for (const char* field : {"brand", "label"}) {
    // These properties hang on the GUI node, not on the plugin, so they are queried through the
    // world with that node as the subject.
    LilvNodes* values = lilv_world_find_nodes(
        world, lilv_nodes_get_first(guis),
        node((std::string(MODGUI) + field).c_str()), nullptr);
    EXPECT_EQ(lilv_nodes_size(values), 1u) << "modgui:" << field;
    EXPECT_EQ(values != nullptr && lilv_nodes_size(values) == 1
                  ? lilv_node_as_string(lilv_nodes_get_first(values))
                  : "",
              one((std::string(MOD) + field).c_str()))
        << "modgui:" << field << " and mod:" << field << " differ";
    lilv_nodes_free(values);
  }
  lilv_nodes_free(guis);

  // Each jack's own label, distinct from the others'.
  std::set<std::string> names;
  for (uint32_t i = 0; i < tovric::port_count; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    LilvNodes* short_names =
        lilv_port_get_value(plugin, port, node(LV2_CORE "shortName"));
    ASSERT_EQ(lilv_nodes_size(short_names), 1u) << "port " << i;
    const std::string name =
        lilv_node_as_string(lilv_nodes_get_first(short_names));
    EXPECT_LE(name.size(), 16u) << name;
    // The set drops duplicates: two jacks with the same label leave it one short of the port count
    // checked after the loop.
    names.insert(name);
    lilv_nodes_free(short_names);
  }
  EXPECT_EQ(names.size(), size_t{tovric::port_count});
}

// Width and height from a PNG's header, or 0 x 0 where it is no PNG.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  // 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then width at 16 and height at 20. A shorter file counts as no PNG.
  unsigned char header[24] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return {0, 0};
  }
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header || std::string(header + 1, header + 4) != "PNG") {
    return {0, 0};
  }
  auto be32 = [&](int at) {
    // PNG stores numbers with the high byte first: 00 00 01 00 gives 1 << 8, or 256. The bytes are
    // widened to unsigned before shifting, since a byte of 128 or more shifted by 24 would
    // overflow an int.
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 |
           uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST_F(BundleTest, PedalFilesAreInTheBundle) {
  LilvNodes* guis = lilv_plugin_get_value(plugin, node(MODGUI "gui"));
  ASSERT_EQ(lilv_nodes_size(guis), 1u);
  const LilvNode* gui = lilv_nodes_get_first(guis);
  // Turns a file property of the GUI node into a local path. A missing property or a URI that
  // isn't a file gives an empty path, on which the stat calls below fail.
  auto file = [&](const char* predicate) {
    LilvNode* value = lilv_world_get(world, gui, node(predicate), nullptr);
    std::string path;
    if (value != nullptr) {
      char* parsed = lilv_file_uri_parse(lilv_node_as_uri(value), nullptr);
      path = parsed != nullptr ? parsed : "";
      lilv_free(parsed);
      lilv_node_free(value);
    }
    return path;
  };
  const std::string bundle = std::string(TOVRIC_BUNDLE_DIR) + "/";
  struct stat info = {};
  const std::string resources = file(MODGUI "resourcesDirectory");
  // rfind with position 0 tests for a prefix only. The slash at the end of bundle keeps a sibling
  // folder whose name merely starts the same from matching.
  EXPECT_EQ(resources.rfind(bundle, 0), 0u) << resources;
  EXPECT_TRUE(stat(resources.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      << resources;
  for (const char* predicate : {MODGUI "iconTemplate", MODGUI "stylesheet",
                                MODGUI "screenshot", MODGUI "thumbnail"}) {
    const std::string path = file(predicate);
    EXPECT_EQ(path.rfind(resources, 0), 0u) << predicate << ": " << path;
    // The order matters: info is reused for every file and describes this one only once stat has
    // succeeded.
    EXPECT_TRUE(stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_size > 0)
        << predicate << ": " << path;
  }
  const auto thumbnail = png_size(file(MODGUI "thumbnail"));
  EXPECT_GT(thumbnail.first, 0u);
  EXPECT_LE(thumbnail.first, 256u);
  EXPECT_GT(thumbnail.second, 0u);
  EXPECT_LE(thumbnail.second, 64u);
  const auto screenshot = png_size(file(MODGUI "screenshot"));
  // png_size gives a width of 0 for anything that isn't a PNG, so this also checks the format.
  // Only the thumbnail has an upper limit.
  EXPECT_GT(screenshot.first, 0u);
  lilv_nodes_free(guis);
}

// rand() takes a process-wide lock that blocks under contention, so the
// plugin must not claim hard real-time capability.
TEST_F(BundleTest, NothingRequiredAndNoHardRealTimeClaim) {
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  EXPECT_EQ(lilv_nodes_size(required), 0u);
  lilv_nodes_free(required);
  LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
  EXPECT_FALSE(lilv_nodes_contains(optional, node(LV2_CORE "hardRTCapable")));
  lilv_nodes_free(optional);
  // Declaring inPlaceBroken would forbid hosts to use one buffer for an input and an output.
  // has_feature looks at required and optional features alike.
  EXPECT_FALSE(lilv_plugin_has_feature(plugin, node(LV2_CORE "inPlaceBroken")));
}

TEST_F(BundleTest, LibraryDescriptorMatchesTheTurtle) {
  // lilv picks the descriptor whose URI equals the plugin's URI, so a
  // mismatch between code and Turtle fails here.
  LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_STREQ(lilv_instance_get_descriptor(instance)->URI, plugin_uri);

  // At probability 1 every sample must come from input 1, whatever rand() returns, so the result
  // can be compared exactly. The inputs differ in sign and out starts at zero, so a swapped port
  // or an unwritten output shows.
  std::vector<float> in1(64, 0.25f), in2(64, -0.25f), p(64, 1.0f), out(64);
  lilv_instance_connect_port(instance, Port::in1, in1.data());
  lilv_instance_connect_port(instance, Port::in2, in2.data());
  lilv_instance_connect_port(instance, Port::probability, p.data());
  lilv_instance_connect_port(instance, Port::out, out.data());
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 64);
  lilv_instance_deactivate(instance);
  EXPECT_EQ(out, in1);
  lilv_instance_free(instance);
}

} // namespace
