-- A scrambled script of the demo's Lua archives: tools/pack scrambles every
-- script outside the plain folders, and the shell descrambles it on load.
local PackGreeting = {}

function PackGreeting.Text(name)
  return "Hello, " .. tostring(name) .. "!"
end

return PackGreeting
