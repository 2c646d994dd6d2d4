/*
 * Judges the app version first and looks at the data revision only when that version equals the
 * newest one. A version below the minimum ends the decision before the newest is compared.
 */
#include "boot/VersionDecision.h"

#include "boot/HotUpdateData.h"
#include "log/CommonUtils.h"

const char* AppVersionStateName(AppVersionState state) {
  switch (state) {
    case MustUpdateAPP:
      return "MustUpdateAPP";
    case HaveNewerApp:
      return "HaveNewerApp";
    case MustHotUpdateData:
      return "MustHotUpdateData";
    case HaveNewerData:
      return "HaveNewerData";
    case NotHotUpdate:
      return "NotHotUpdate";
  }
  return "Unknown";
}

namespace VersionDecision {

AppVersionState CheckGameVersion(const std::string& appVersion, const HotUpdateData& info, int svn, bool localHotfix) {
  if (CommonUtils::CompareVersion(appVersion, info.MinVersion) == -1) return MustUpdateAPP;
  const int againstNewest = CommonUtils::CompareVersion(appVersion, info.Version);
  if (againstNewest == -1) return HaveNewerApp;
  if (againstNewest == 1) return NotHotUpdate;
  return CheckDataVersion(svn, info, localHotfix);
}

AppVersionState CheckDataVersion(int svn, const HotUpdateData& info, bool localHotfix) {
  if (localHotfix) return svn < info.MinSvnVersion ? MustHotUpdateData : NotHotUpdate;
  // Equality comes first, so the server's own revision passes whatever the minimum is. With a
  // minimum of 100 and a newest of 120, 90 must update, 110 may, 120 is current and 130 must.
  if (svn == info.SvnVersion) return NotHotUpdate;
  if (svn < info.MinSvnVersion) return MustHotUpdateData;
  if (svn < info.SvnVersion) return HaveNewerData;
  return MustHotUpdateData;
}

}  // namespace VersionDecision
