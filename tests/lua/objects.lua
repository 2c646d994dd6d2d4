-- Scene objects and components as a game script sees them.
return {
  {"an object is the same table key wherever it is read", function()
    local go = GameObject.New("hero")
    local seen = {[go] = "hero"}
    expect_eq(seen[go.transform.gameObject], "hero")
    expect_eq(rawequal(go, go.transform.gameObject), true)
  end},

  {"a component found by its type name is the one added", function()
    local go = GameObject.New("label")
    local label = go:AddComponent("UILabel")
    label.text = "hello"
    expect_eq(go:GetComponent("UILabel"), label)
    expect_eq(go:GetComponent("UIWidget").text, "hello", "found through its base class")
    expect_eq(go:GetComponent("UIButton"), nil, "a type the object lacks")
  end},

  {"an unknown type name is an error", function()
    local ok, message = pcall(function() return GameObject.New("x"):GetComponent("UINothing") end)
    expect_eq(ok, false)
    expect_eq(message:match("no component type named 'UINothing'") ~= nil, true, message)
  end},

  {"statics of a base class reach every class below it", function()
    local go = GameObject.New("gone")
    GameObject.DestroyImmediate(go)
    expect_eq(tostring(go), "GameObject (destroyed)")
    expect_eq(UIWidget.Destroy, Object.Destroy)
    expect_eq(UISlider.current, nil, "UIProgressBar.current through UISlider")
  end},

  {"a destroyed object says so when used", function()
    local go = GameObject.New("short-lived")
    local t = go.transform
    GameObject.DestroyImmediate(go)
    local ok, message = pcall(function() return t.position end)
    expect_eq(ok, false)
    expect_eq(message:match("Transform.position: the Transform has been destroyed") ~= nil, true, message)
  end},

  {"one click handler serves many rows", function()
    local clicks = 0
    local function onRowClick(row) clicks = clicks + 1 end
    local rows = {}
    for i = 1, 5 do
      local row = GameObject.New("row" .. i)
      UIEventListener.Get(row).onClick = onRowClick
      UIEventListener.Get(row).onClick = onRowClick  -- assigning it again adds nothing
      rows[i] = row
    end
    for i = 1, 5 do expect_eq(UIEventListener.Get(rows[i]).onClick, true, "row " .. i .. " listens") end
    UIEventListener.Get(rows[1]).onClick = nil
    expect_eq(UIEventListener.Get(rows[1]).onClick, false, "nil takes the script's handler off row 1 only")
    expect_eq(UIEventListener.Get(rows[2]).onClick, true)
  end},

  {"callback types are the functions themselves", function()
    local function onConnect(text) end
    local client = Marlo.TCP.TcpClient.getInstance()
    client.TcpConnectHandler = Marlo.TCP.TcpEventDelegate.New(onConnect)
    expect_eq(client.TcpConnectHandler, true)
    client.TcpConnectHandler = nil
  end},
}
