-- The memory peer of bench/memory: LÖVE headless (no window, no graphics).
function love.conf(t)
  t.identity = "shell-memory-peer"
  t.console = false
  t.window = false
  t.modules.window = false
  t.modules.graphics = false
end
