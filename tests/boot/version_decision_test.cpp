// The version decision: app versions first, then data revisions.

#include <stdexcept>

#include <gtest/gtest.h>

#include "boot/HotUpdateData.h"
#include "boot/VersionDecision.h"

namespace {

// In both pairs the minimum comes before the offered value; swapping them compiles without
// complaint.
HotUpdateData Info(const char* minVersion, const char* version, int minSvn, int svn) {
  HotUpdateData info;
  info.MinVersion = minVersion;
  info.Version = version;
  info.MinSvnVersion = minSvn;
  info.SvnVersion = svn;
  return info;
}

TEST(VersionDecision, OneTableOfAppVersionsAndRevisions) {
  struct Case {
    const char* what;
    const char* app;
    HotUpdateData info;
    int svn;
    bool localHotfix;
    AppVersionState expected;
  };
  // Revisions count only when the app version equals the offered one: app 1.5 against 1.4 ends the
  // check although revision 99 is offered to a stored 0. With minimum 35 and offer 42, a stored 40
  // may update, while 30 and 45 both must. Under local hotfix 40 is enough, since only falling
  // below 35 matters. Missing version parts count as zero, so "1.4" equals "1.4.0".
  const Case cases[] = {
      {"older than the minimum", "1.2.0", Info("1.3", "1.4", 0, 0), 0, false, MustUpdateAPP},
      {"newer app offered", "1.3", Info("1.2", "1.4", 0, 0), 0, false, HaveNewerApp},
      {"app newer than the server knows", "1.5", Info("1.2", "1.4", 0, 99), 0, false, NotHotUpdate},
      {"newer data offered", "1.4", Info("1.2", "1.4", 35, 42), 40, false, HaveNewerData},
      {"data below the minimum", "1.4", Info("1.2", "1.4", 35, 42), 30, false, MustHotUpdateData},
      {"data current", "1.4", Info("1.2", "1.4", 35, 42), 42, false, NotHotUpdate},
      {"data newer than the server's", "1.4", Info("1.2", "1.4", 35, 42), 45, false, MustHotUpdateData},
      {"no stored revision", "1.4", Info("1.2", "1.4", 35, 42), 0, false, MustHotUpdateData},
      {"1.4 equals 1.4.0", "1.4.0", Info("1.4", "1.4", 0, 3), 3, false, NotHotUpdate},
      {"local hotfix: only the minimum counts", "1.4", Info("1.2", "1.4", 35, 42), 40, true, NotHotUpdate},
      {"local hotfix below the minimum", "1.4", Info("1.2", "1.4", 35, 42), 30, true, MustHotUpdateData},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionDecision::CheckGameVersion(c.app, c.info, c.svn, c.localHotfix), c.expected) << c.what;
  }
}

// A version text that is not dotted numbers stops the check: the update
// state turns it into its stage's dialog.
TEST(VersionDecision, ABadVersionTextRaises) {
  // The bad text is the minimum version, while the app and offered versions are valid, so the
  // exception must come from reading the minimum. "1.x" shows that a valid first part is not
  // enough.
  for (const char* bad : {"", "1.x", "v2"}) {
    EXPECT_THROW(VersionDecision::CheckGameVersion("1.0", Info(bad, "1.0", 0, 0), 0, false), std::invalid_argument)
        << bad;
  }
}

}  // namespace
