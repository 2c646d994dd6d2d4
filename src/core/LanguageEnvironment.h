#pragma once
// Hands the language tables (MultiLanguageUtil, below the application core)
// the shell's sources: the language folder, the stored settings and where
// the label files live (the built-in resources in developer mode, else the
// bundle that holds them, downloaded or packaged). Called once at start;
// calling it again sets the same sources.
//
// The channel's app name is not handed over yet: reading the channel record
// from here would raise its fatal dialog wherever a text is looked up before
// the record is in, so the supported languages come from the "common" list.

void InstallLanguageEnvironment();
