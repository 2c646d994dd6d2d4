-- The faults a game meets in its first week on the binding, and the classes,
-- members and `New`s the scripts reach; each case is a script a game could
-- hold. `shows(text, body)`: what the body returns reads as `text`;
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

return {
  -- One proxy per engine object.
  {"an object read twice is the same key", shows("1", function()
    local go = GameObject.New('a'); local t = {}; t[go] = 1;
    return t[go.transform.gameObject]
  end)},
  {"an object read twice is rawequal", shows("true", function()
    local go = GameObject.New('a'); return rawequal(go, go.transform.gameObject)
  end)},
  {"a component read twice is rawequal", shows("true", function()
    local go = GameObject.New('a'); local l = go:AddComponent('UILabel');
    return rawequal(l, go:GetComponent('UILabel')) and rawequal(l.transform, go.transform)
  end)},
  -- 200000 reads; the compiler's traces count as heap too, so the loop is
  -- interpreted. A few bytes of one-off bookkeeping may show; one proxy
  -- per read would be megabytes.
  {"reads allocate nothing after the first", shows("true", function()
    local go = GameObject.New('a'); local w = go:AddComponent('UIWidget');
    local function reads() local x; for i = 1, 100000 do x = go.transform; x = w.gameObject end; return x end;
    jit.off(); reads(); collectgarbage('collect'); collectgarbage('stop'); local before = collectgarbage('count');
    reads(); local grown = collectgarbage('count') - before; collectgarbage('restart'); jit.on(); return grown < 1
  end)},
  {"a destroyed object keeps its proxy and says so", shows("Transform (destroyed)", function()
    local go = GameObject.New('a'); local t = go.transform; GameObject.DestroyImmediate(go);
    return tostring(t)
  end)},
  -- Statics and members through the parent chain.
  {"GameObject.DestroyImmediate", shows("GameObject (destroyed)", function()
    local go = GameObject.New('a'); GameObject.DestroyImmediate(go);
    return tostring(go)
  end)},
  {"Component.Destroy", shows("function", function()
    return type(Component.Destroy)
  end)},
  {"UIWidget.Destroy", shows("function function", function()
    return type(UIWidget.Destroy) .. ' ' .. type(UIWidget.DontDestroyOnLoad)
  end)},
  {"UISlider.current", shows("nil", function()
    return tostring(UISlider.current)
  end)},
  {"TweenAlpha.current", shows("nil", function()
    return tostring(TweenAlpha.current)
  end)},
  {"MicrophoneManager.VBR", shows("true", function()
    local before = MicrophoneManager.VBR; MicrophoneManager.VBR = not before;
    local flipped = VoiceControllerBase.VBR ~= before; MicrophoneManager.VBR = before; return flipped
  end)},
  {"a read-only static of a parent refuses through the child", fails_with("property UIProgressBar.current is read-only", function()
    UISlider.current = nil
  end)},
  {"an object method of a grandparent", shows("true", function()
    local go = GameObject.New('a'); local l = go:AddComponent('UILabel');
    return l:GetInstanceID() == go.transform:GetComponent('UILabel'):GetInstanceID()
  end)},
  {"a static reachable from an object", shows("function", function()
    local go = GameObject.New('a'); return type(go.Find)
  end)},
  -- One registry of component types by name.
  {"GetComponent of the script host's bridge", shows("true", function()
    local go = GameObject.New('a'); local b = go:AddComponent('LuaGameObjectBridge');
    return rawequal(b, go:GetComponent('LuaGameObjectBridge'))
  end)},
  {"GetComponent of an audio source", shows("true", function()
    local go = GameObject.New('a'); go:AddComponent('AudioSource');
    return tostring(go:GetComponent('AudioSource') ~= nil)
  end)},
  {"GetComponent by a base class name", shows("UISprite", function()
    local go = GameObject.New('a'); go:AddComponent('UISprite');
    return tostring(go:GetComponent('UIWidget')):match('%((.-)%)')
  end)},
  {"a class that is not a component", fails_with("GameObject.GetComponent: no component type named 'Vector3'", function()
    local go = GameObject.New('a'); return go:GetComponent('Vector3')
  end)},
  {"an abstract component is found but not made", fails_with("GameObject.AddComponent: no component type named 'Behaviour' can be added", function()
    local go = GameObject.New('a'); go:AddComponent('Behaviour')
  end)},
  -- Classes, members and `New`s the scripts reach.
  {"InputManager.Instance", shows("true", function()
    return InputManager.Instance == InputManager.Instance() and
    tostring(InputManager.New()) == tostring(InputManager.Instance)
  end)},
  {"InputManager without an input module does nothing", shows("nil", function()
    InputManager.Instance:RegisterKey('space', 'cb1')
  end)},
  {"named parameters in the error", fails_with("invalid arguments to method: InputManager.RegisterKey; expected (key: string, luaEvtID: string)", function()
    InputManager.Instance:RegisterKey('space')
  end)},
  {"SceneUtils.LoadScene", shows("function", function()
    return type(SceneUtils.LoadScene)
  end)},
  {"NativeEventConst", shows("Method OnFBLogin onAdJustDeepLink", function()
    return NativeEventConst.EVENT_ID_KEY .. ' ' .. NativeEventConst.FB_LOGIN .. ' ' ..
    NativeEventConst.ADJUST_RECEIVE_Link
  end)},
  {"LuaGameObjectBridge.luaModule without a host", shows("nil", function()
    return tostring(GameObject.New('a'):AddComponent('LuaGameObjectBridge').luaModule)
  end)},
  {"MultiLanguageUtil.ChangeGameObjectLanuage", shows("function", function()
    return type(MultiLanguageUtil.ChangeGameObjectLanuage)
  end)},
  {"VantorHttpClient.request", shows("function GET http://127.0.0.1:9/", function()
    local r = WebRequest.Get('http://127.0.0.1:9/'); r:SetRequestHeader('A', 'b');
    return type(Marlo.Net.VantorHttpClient.getInstance().request) .. ' ' .. r.method .. ' ' .. r.url
  end)},
  {"callback types give the function back", shows("true", function()
    local f = function() end; return rawequal(VantorDelegates.ObjectDelegate.New(f), f) and
    rawequal(Marlo.TCP.TcpEventDelegate.New(f), f) and rawequal(Marlo.Net.HttpEventHandler.New(f), f)
  end)},
  {"a callback type refuses what is no function", fails_with("invalid arguments to method: VantorDelegates.GameObjectDelegate.New; expected (func: function)", function()
    VantorDelegates.GameObjectDelegate.New(3)
  end)},
  {"New of the singleton facades gives the one instance", shows("true", function()
    local T, H, R = Marlo.TCP.TcpClient, Marlo.Net.VantorHttpClient, Marlo.TCP.NetRTT;
    return tostring(T.New()) == tostring(T.getInstance()) and tostring(H.New()) == tostring(H.getInstance())
    and tostring(R.New()) == tostring(R.Instance)
  end)},
  {"New of the static classes", shows("function function 14", function()
    return type(NetWorkUtils.New().IsConnectedNetwork) .. ' ' ..
    type(PersistentDataMgr.New().HasKey) .. ' ' .. Marlo.TCP.Packet.New().PacketLength
  end)},
  {"AppData.ChannelData is assignable", shows("demo-7 nil", function()
    local c = LocalChannelData.New(); c.ChannelID = 'demo-7';
    AppData.ChannelData = c; local read = AppData.ChannelData.ChannelID; AppData.ChannelData = nil;
    return read .. ' ' .. tostring(AppData.ChannelData)
  end)},
  {"a sprite's language members", shows("true 0 0", function()
    local s = GameObject.New('a'):AddComponent('UISprite'); s.isMulitLanguage = true;
    s:InitLanguageList(); return tostring(s.isMulitLanguage) .. ' ' .. #s.mulitLanguageList .. ' ' .. #s.commonSupLang
  end)},
  {"a widget's average-area members", shows("true", function()
    local w = GameObject.New('a'):AddComponent('UIWidget');
    w.autoResizeAverageArea = true; w:ResizeTableAverageArea(); return tostring(w.autoResizeAverageArea)
  end)},
  {"an animation component and its states", shows("0 nil false 2", function()
    local a = GameObject.New('a'):AddComponent('Animation');
    return a.clipCount .. ' ' .. tostring(a:GetState('idle')) .. ' ' .. tostring(a.isPlaying) .. ' ' .. WrapMode.Loop
  end)},
  {"Resources.Load of a missing path", shows("nil", function()
    return tostring(Resources.Load('No/Such/Thing'))
  end)},
  {"a material", shows("Unlit/Transparent Colored 3100", function()
    local m = Material.New('Unlit/Transparent Colored'); m.renderQueue = 3100;
    return m.shader.name .. ' ' .. m.renderQueue
  end)},
  {"the platform enumeration", shows("true 3", function()
    return tostring(Application.platform == Platform.LinuxPlayer) .. ' ' .. Platform.Android
  end)},
  {"the screen orientation follows the size until the game asks for one", shows("true 1", function()
    local bySize = Screen.height > Screen.width and ScreenOrientation.Portrait or ScreenOrientation.LandscapeLeft;
    local before = Screen.orientation; Screen.orientation = ScreenOrientation.PortraitUpsideDown;
    return tostring(before == bySize) .. ' ' .. Screen.orientation
  end)},
  {"a screen orientation outside the enumeration", fails_with("Screen.orientation: no such value: 42", function()
    Screen.orientation = 42
  end)},
  {"a 2D collider under its own name", shows("true true false", function()
    local go = GameObject.New('a'); local c = go:AddComponent('BoxCollider2D');
    c.isTrigger = false; return tostring(rawequal(go:GetComponent('BoxCollider2D'), c)) .. ' ' ..
    tostring(rawequal(go:GetComponent('BoxCollider'), c)) .. ' ' .. tostring(c.isTrigger)
  end)},
  -- Packets.
  {"a capacity past the frame limit is cut to it", shows("65522", function()
    return Marlo.TCP.OutputPacket.New(7, 0, 2^31 - 1).Capacity
  end)},
  {"a body past the frame limit is kept whole for the send to refuse", shows("70000", function()
    return Marlo.TCP.OutputPacket.New(7, 0, string.rep('x', 70000), 2^31 - 1).Capacity
  end)},
  {"a body past the capacity asked for is refused", shows("true", function()
    return select(2, pcall(Marlo.TCP.OutputPacket.New, 7, 0, 'abc', 2)):match('exceeds the capacity') ~= nil
  end)},
}
