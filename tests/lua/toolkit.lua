-- The widget toolkit's button tint and its math library as a game script
-- uses them. `shows(text, body)`: what the body returns reads as `text`;
-- `fails_with(text, body)`: the body raises an error containing `text`.

local function shows(expected, body)
  return function() expect_eq(tostring((body())), expected) end
end

local function fails_with(text, body)
  return function()
    local ok, message = pcall(body)
    expect_eq(ok, false, "the body ran without an error")
    expect_eq(tostring(message):find(text, 1, true) ~= nil, true, tostring(message))
  end
end

local function rgba(c) return string.format("%.2f %.2f %.2f %.2f", c.r, c.g, c.b, c.a) end

return {
  -- The tint alone: a card that lights up without being a button.
  {"a tint on a plain widget shows the state a script sets", shows("0.00 1.00 0.00 1.00", function()
    local go = GameObject.New('card'); local w = go:AddComponent('UIWidget'); local t = go:AddComponent('UIButtonTint')
    t.pressed = Color.New(0, 1, 0, 1); t.state = UIButtonTint.State.Pressed
    return rgba(w.color)
  end)},
  {"a tint back to normal gives the widget its own colour", shows("0.20 0.40 0.60 1.00 0", function()
    local go = GameObject.New('card'); local w = go:AddComponent('UIWidget'); w.color = Color.New(0.2, 0.4, 0.6, 1)
    local t = go:AddComponent('UIButtonTint'); t.state = UIButtonTint.State.Hover; t.state = UIButtonTint.State.Normal
    return rgba(w.color) .. ' ' .. t.state
  end)},
  {"a tint's colours read back as written", shows("0.10 0.20 0.30 0.40", function()
    local t = GameObject.New('card'):AddComponent('UIButtonTint'); t.disabledColor = Color.New(0.1, 0.2, 0.3, 0.4)
    return rgba(t.disabledColor)
  end)},
  {"a tint's target and its default colour", shows("true 0.50 0.50 0.50 1.00 1.00 1.00 1.00 1.00", function()
    local go = GameObject.New('card'); local own = go:AddComponent('UIWidget')
    local art = GameObject.New('art'); local w = art:AddComponent('UIWidget'); w.color = Color.New(0.5, 0.5, 0.5, 1)
    local t = go:AddComponent('UIButtonTint'); t.tweenTarget = art; t.state = UIButtonTint.State.Disabled
    t.defaultColor = Color.New(0.5, 0.5, 0.5, 1)
    return tostring(rawequal(t.tweenTarget, art)) .. ' ' .. rgba(t.defaultColor) .. ' ' .. rgba(own.color)
  end)},
  {"a state outside the enumeration", fails_with("no such value: 9", function()
    GameObject.New('card'):AddComponent('UIButtonTint').state = 9
  end)},
  {"the states by name", shows("0 1 2 3", function()
    local s = UIButtonTint.State; return s.Normal .. ' ' .. s.Hover .. ' ' .. s.Pressed .. ' ' .. s.Disabled
  end)},
  -- A button is a tint.
  {"a button has the tint's members", shows("0.00 0.00 1.00 1.00 2 true", function()
    local go = GameObject.New('ok'); local w = go:AddComponent('UIWidget'); local b = go:AddComponent('UIButton')
    b.pressed = Color.New(0, 0, 1, 1); b.state = UIButtonTint.State.Pressed
    return rgba(w.color) .. ' ' .. b.state .. ' ' .. tostring(b.isEnabled)
  end)},
  {"a button is found as a tint", shows("true", function()
    local go = GameObject.New('ok'); local b = go:AddComponent('UIButton')
    return rawequal(go:GetComponent('UIButtonTint'), b)
  end)},
  -- Indices.
  {"indices clamped and wrapped", shows("0 4 4 0 -1", function()
    return UIMath.ClampIndex(-3, 5) .. ' ' .. UIMath.ClampIndex(9, 5) .. ' ' .. UIMath.RepeatIndex(-1, 5) .. ' ' ..
      UIMath.RepeatIndex(10, 5) .. ' ' .. UIMath.RepeatIndex(2, 0)
  end)},
  -- Colours as integers: 0xRRGGBBAA.
  {"a colour as a hex integer", shows("ff8000ff", function()
    return string.format('%08x', UIMath.ColorToHex(Color.New(1, 0.5, 0, 1)))
  end)},
  {"a hex integer as a colour", shows("0.07 0.20 0.34 0.47", function()
    return rgba(UIMath.HexToColor(0x12345678))
  end)},
  {"a hex integer past 32 bits", fails_with("UIMath.HexToColor", function()
    UIMath.HexToColor(2^40)
  end)},
  -- Springs and lerps.
  {"a spring step of a number and of a position", shows("50 50 0", function()
    local strength, dt = math.log(2), 1; local v = UIMath.SpringLerp(Vector3.New(0, 0, 0), Vector3.New(100, 100, 0), strength, dt)
    return string.format('%.0f %.0f %.0f', UIMath.SpringLerp(0, 100, strength, dt), v.x, v.z)
  end)},
  {"a clamped lerp", shows("4 2", function()
    return UIMath.Lerp(2, 4, 7) .. ' ' .. UIMath.Lerp(2, 4, -7)
  end)},
  -- Pivots.
  {"a pivot's offset", shows("1 1 0.5 0", function()
    local a, b = UIMath.GetPivotOffset(UIWidget.Pivot.TopRight), UIMath.GetPivotOffset(UIWidget.Pivot.Bottom)
    return a.x .. ' ' .. a.y .. ' ' .. b.x .. ' ' .. b.y
  end)},
  {"the pivot of an offset", shows("true", function()
    return UIMath.GetPivot(Vector2.New(0.1, 0.9)) == UIWidget.Pivot.TopLeft
  end)},
  {"a pivot outside the enumeration", fails_with("no such value: 42", function()
    UIMath.GetPivotOffset(42)
  end)},
  -- Bounds.
  {"the bounds of a widget and its children", shows("-50 -20 80 20 130 false", function()
    local go = GameObject.New('outer'); local w = go:AddComponent('UIWidget'); w:SetDimensions(100, 40)
    local child = GameObject.New('inner'); child.transform:SetParent(go.transform); child.transform.localPosition = Vector3.New(70, 10, 0)
    child:AddComponent('UIWidget'):SetDimensions(20, 20)
    local b = UIMath.CalculateRelativeWidgetBounds(go.transform, go.transform)
    return b.min.x .. ' ' .. b.min.y .. ' ' .. b.max.x .. ' ' .. b.max.y .. ' ' .. b.size.x .. ' ' .. tostring(b.isEmpty)
  end)},
  {"the bounds of nothing are empty", shows("true", function()
    return UIMath.CalculateRelativeWidgetBounds(GameObject.New('a').transform, GameObject.New('b').transform).isEmpty
  end)},
  -- Cameras.
  {"a screen point needs a camera", fails_with("a camera is needed", function()
    UIMath.ScreenToWorld(nil, Vector2.New(1, 2))
  end)},
  {"no UI camera draws a layer past 31", shows("nil", function()
    return UIMath.FindCameraForLayer(40)
  end)},
  {"a screen point and back through a camera", shows("100 50", function()
    local cam = GameObject.New('cam'):AddComponent('Camera')
    local p = UIMath.WorldToScreen(cam, UIMath.ScreenToWorld(cam, Vector2.New(100, 50)))
    return string.format('%.0f %.0f', p.x, p.y)
  end)},
}
