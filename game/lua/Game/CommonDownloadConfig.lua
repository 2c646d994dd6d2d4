-- The optional content groups of the demo and the assets each one needs
-- (the server's layout comes from groups.json through tools/pack). A group
-- named "A_B" downloads both parts at once and completes each of them.

local Log = require "Game.Log"

local CommonDownloadConfig = {}

CommonDownloadConfig.groups = {
  Cards = {assets = {"Groups/Cards/Deck"}, auto = true},
  Chips = {assets = {"Groups/Chips/Stack"}, auto = false},
  Cards_Chips = {assets = {"Groups/Cards/Deck", "Groups/Chips/Stack"}, auto = false},
}

function CommonDownloadConfig.Register()
  local names = {}
  for name, group in pairs(CommonDownloadConfig.groups) do
    VersionManager.AddGroupData(name, group.assets, group.auto)
    names[#names + 1] = name
  end
  table.sort(names)
  VersionManager.InitDownloadStatus()
  for _, name in ipairs(names) do
    Log.Info("Groups", string.format("%s: %s", name,
      VersionManager.IsDownloaded(name) and "downloaded" or "not downloaded"))
  end
end

return CommonDownloadConfig
