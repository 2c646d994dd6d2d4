#pragma once
// The version decision of the update state: from the app's version, the data
// revision in force and the server's hot-update info, one of five outcomes.
// Plain functions; any thread.

#include <string>

class HotUpdateData;

enum AppVersionState : int {
  MustUpdateAPP = 0,
  HaveNewerApp = 1,
  MustHotUpdateData = 2,
  HaveNewerData = 3,
  NotHotUpdate = 4,
};

const char* AppVersionStateName(AppVersionState state);

namespace VersionDecision {

// The app's version against the info's MinVersion and Version; for the same
// version, CheckDataVersion. Throws std::invalid_argument (from the version
// comparison) when a version text is not dotted decimal numbers.
AppVersionState CheckGameVersion(const std::string& appVersion, const HotUpdateData& info, int svn, bool localHotfix);

// The data revision in force against the info's revisions. In the
// local-hotfix mode only MinSvnVersion counts. A revision newer than the
// server's newest is replaced by the server's data.
AppVersionState CheckDataVersion(int svn, const HotUpdateData& info, bool localHotfix);

}  // namespace VersionDecision
