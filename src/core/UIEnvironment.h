#pragma once
// Hands the UI (IMO, below the application core) what only the core knows:
// the object carrying the application root component, looked up on every
// use so a replaced root is never stale. Also registers the UI's
// screen-adaptation components for templates. Called once at start; calling
// it again changes nothing.

void InstallUIEnvironment();
