-- A plain script: Game/Common/Localizable is one of the folders stored
-- without scrambling.
return {
  welcome = "Welcome",
  goodbye = "Goodbye",
}
