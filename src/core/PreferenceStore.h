#pragma once
// Opening the app's one preference store at start-up. Its file is
// PersistentDataMgr::preferenceFile() ("prefs.db" in the persistent data
// folder); the player and the preference helpers all use that one name. A
// store an older desktop build kept as "prefs.sqlite" beside it is moved to
// that name first, journal included, so no stored preference is lost.
// Main thread, before the main scene loads.

namespace PreferenceStore {

// Creates the data folder when missing and opens the store. False with an
// error log line when the folder or the store cannot be made.
bool Open();

// The file name an older desktop build used for the same store.
inline constexpr const char* kOlderFileName = "prefs.sqlite";

}  // namespace PreferenceStore
