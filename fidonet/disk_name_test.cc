/*
 * Checks that only the file name is lowered, and only with the setting on.
 */
#include "fidonet/disk_name.h"

#include <gtest/gtest.h>

namespace toval::fidonet {
namespace {

TEST(DiskPathTest, LowersOnlyTheLastComponentAndOnlyWhenAsked) {
  Settings settings;
  EXPECT_EQ(DiskPath(settings, "C:\\ECHO\\2.MSG").view(), "C:\\ECHO\\2.MSG");
  settings.lower_case = true;
  EXPECT_EQ(DiskPath(settings, "C:\\ECHO\\2.MSG").view(), "C:\\ECHO\\2.msg");
  // With mixed separators the last one of either kind decides, here the backslash.
  EXPECT_EQ(DiskPath(settings, "/srv/FIDO/OUT\\06140509.PKT").view(),
            "/srv/FIDO/OUT\\06140509.pkt");
  EXPECT_EQ(DiskPath(settings, "/srv/FIDO/2.MSG").view(), "/srv/FIDO/2.msg");
  EXPECT_EQ(DiskPath(settings, "C:2.MSG").view(), "C:2.msg");
  // The byte 0x8E lies outside "A"-"Z" and stays.
  EXPECT_EQ(DiskPath(settings, "NAME\x8E.MSG").view(), "name\x8E.msg");
}

}  // namespace
}  // namespace toval::fidonet
