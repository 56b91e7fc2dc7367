#include "run/release_route.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::release_route {
namespace {

Route MakeRoute(const char* mask, const char* tag) {
  Route route;
  route.mask = mask;
  route.tag = tag;
  return route;
}

// What ChooseArea gives, as a word: "excluded", "AREANAME" or the tag.
std::string Chosen(const Settings& settings, std::string_view echo) {
  const AreaChoice choice = ChooseArea(settings, echo);
  if (choice.excluded) return "excluded";
  return choice.route == nullptr ? "AREANAME" : choice.route->tag.str();
}

TEST(ChooseAreaTest, ExcludeFirstThenTheFirstRouteElseAreaname) {
  Settings settings;
  settings.excludes = {"FSX_PRV", "*_TEST?"};
  settings.routes = {MakeRoute("fsx_g*", "FSX_GEN_ANN"),
                     MakeRoute("FSX_*", "FSX_ANN"), MakeRoute("S?N", "SDN_ANN"),
                     MakeRoute("*", "ALL_ANN")};
  struct Case {
    const char* echo;
    std::string expected;
  };
  const Case cases[] = {
      {"FSX_GEN", "FSX_GEN_ANN"},  // the first of two matches, any case
      {"fsx_gen", "FSX_GEN_ANN"}, {"FSX_UTIL", "FSX_ANN"},
      {"SDN", "SDN_ANN"},       // an .SDA release
      {"SN", "ALL_ANN"},        // "?" takes one character, never none
      {"FSX_PRV", "excluded"},  // excluded before any route matches
      {"fsx_prv", "excluded"},    {"AGN_TEST1", "excluded"},
      {"AGN_TEST12", "ALL_ANN"},  {"", "ALL_ANN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Chosen(settings, c.echo), c.expected) << c.echo;
  }
}

TEST(ChooseAreaTest, NoRouteMatchingGivesAreaname) {
  Settings settings;
  EXPECT_EQ(Chosen(settings, kSdaFileEcho), "AREANAME");
  settings.routes = {MakeRoute("FSX_*", "FSX_ANN")};
  EXPECT_EQ(Chosen(settings, kSdaFileEcho), "AREANAME");
  EXPECT_EQ(Chosen(settings, "FSX"), "AREANAME");
  EXPECT_EQ(Chosen(settings, "FSX_"), "FSX_ANN");
}

// Into the one packet, a route whose area line AREANAME or an earlier route
// writes gives that one; stored, every route keeps its own directory.
TEST(ChooseAreaTest, InThePacketOneAreaLineIsOneArea) {
  Settings settings;
  settings.have_area = true;
  settings.area_line = "AREA: SDN_ANN";
  settings.routes = {MakeRoute("FSX_*", "FSX_ANN"), MakeRoute("SDN", "SDN_ANN"),
                     MakeRoute("AGN", "FSX_ANN"), MakeRoute("NAB", "fsx_ann")};
  struct Case {
    const char* echo;
    std::size_t packet;  // the route given, by index; routes.size(): none
    std::size_t stored;
  };
  const std::size_t none = settings.routes.size();
  const Case cases[] = {
      {"FSX_GEN", 0, 0},
      {"SDN", none, 1},  // AREANAME's line
      {"AGN", 0, 2},     // the first route's line
      {"NAB", 0, 3},     // the first route's tag in another case
  };
  for (const OutputMode mode : {OutputMode::kPacket, OutputMode::kStored}) {
    settings.output_mode = mode;
    for (const Case& c : cases) {
      const Route* route = ChooseArea(settings, c.echo).route;
      const std::size_t index =
          route == nullptr
              ? none
              : static_cast<std::size_t>(route - settings.routes.data());
      EXPECT_EQ(index, mode == OutputMode::kPacket ? c.packet : c.stored)
          << c.echo;
    }
  }
}

}  // namespace
}  // namespace toval::release_route
