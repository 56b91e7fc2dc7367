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

}  // namespace
}  // namespace toval::release_route
