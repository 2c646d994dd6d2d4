#pragma once
// Hands the resource manager the shell's own settings (folders, developer
// switches, the channel's app name, the boot dialog for a missing channel
// record): the manager sits below the application core and cannot ask for
// them itself. Called once at start, before anything loads a resource;
// calling it again replaces the settings with the same ones.

void InstallResourceEnvironment();
