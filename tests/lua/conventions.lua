-- The binding's conventions as a game script meets them: namespaces and
-- statics, overloads, wrong arguments, properties, `Instance`, enumerations,
-- errors that name the member, byte strings and out parameters.
-- `shows(text, body)`: what the body returns reads as `text`;
-- `fails_with(text, body)`: the body raises an error containing `text`.
-- Each body starts with the packets below; the log level a case changes is
-- put back after it.

local function packets()
  OutputPacket = Marlo.TCP.OutputPacket
  InputPacket = Marlo.TCP.InputPacket
  Argument = Marlo.Net.VantorHttpArgument
  out = OutputPacket.New(7, 1, 16)
  input = InputPacket.New(3, "\1\2\3\4")
end

local function run(body)
  packets()
  local level = Logger.Level
  local results = {pcall(body)}
  Logger.Level = level
  return unpack(results)
end

local function shows(expected, body)
  return function()
    local ok, result = run(body)
    assert(ok, result)
    expect_eq(tostring(result), expected)
  end
end

local function fails_with(text, body)
  return function()
    local ok, message = run(body)
    expect_eq(ok, false, "the body ran without an error")
    expect_eq(tostring(message):find(text, 1, true) ~= nil, true, tostring(message))
  end
end

return {
  -- Namespaces, statics, construction.
  {"nested namespace tables", shows("tabletable", function()
    return type(Marlo.TCP.TcpClient) .. type(Marlo.Net.VantorHttpClient)
  end)},
  {"global class", shows("tabletable", function()
    return type(Logger) .. type(NetWorkUtils)
  end)},
  {"static call on the class table", shows("true", function()
    return Marlo.TCP.TcpClient.getInstance() == Marlo.TCP.TcpClient.getInstance()
  end)},
  {"static property", shows("8192", function()
    return OutputPacket.DefaultPacketSize
  end)},
  {"unknown member reads nil", shows("nil", function()
    return out.NoSuchThing
  end)},
  {"statics through an object", shows("true", function()
    local c = Marlo.TCP.TcpClient.getInstance(); return c.getInstance == Marlo.TCP.TcpClient.getInstance
  end)},
  {"inherited property", shows("7,1", function()
    return out.CommandID .. ',' .. out.MarkCode
  end)},

  -- Overloads by count and kinds.
  {"ctor by count (3 strings)", shows("80", function()
    return Argument.New('1', 'h', 'api').Port
  end)},
  {"ctor by count (port)", shows("8080", function()
    return Argument.New('1', 'h', 8080, 'api').Port
  end)},
  {"ctor by count (protocol)", shows("https", function()
    return Argument.New('1', 'https', 'h', 443, 'api').Protocol
  end)},
  {"ctor by kinds (id and body)", shows("9", function()
    return InputPacket.New(9, 'xy').CommandID
  end)},
  {"ctor by kinds (whole frame)", shows("5", function()
    local f = OutputPacket.New(5, 2, 8):BufferData(); return InputPacket.New(f, false).CommandID
  end)},
  {"ctor by kinds (frame without length)", shows("6", function()
    local f = OutputPacket.New(6, 2, 8):BufferData(); return InputPacket.New(f:sub(5), #f - 4, false).CommandID
  end)},
  {"whole number takes the integer overload", shows("3", function()
    local a = Argument.New('1', 'h', 'api'); a:addArgument('k', 3); return a.Args[1][2]
  end)},
  {"fraction takes the float overload", shows("2.5", function()
    local a = Argument.New('1', 'h', 'api'); a:addArgument('k', 2.5); return a.Args[1][2]
  end)},
  {"string takes the string overload", shows("3.0", function()
    local a = Argument.New('1', 'h', 'api'); a:addArgument('k', '3.0'); return a.Args[1][2]
  end)},
  {"argument order kept", shows("ba", function()
    local a = Argument.New('1', 'h', 'api'); a:addArgument('b', 1); a:addArgument('a', 2);
    return a.Args[1][1] .. a.Args[2][1]
  end)},

  -- Wrong arguments.
  {"no ctor fits", fails_with("invalid arguments to ctor method: Marlo.TCP.InputPacket.New", function()
    return InputPacket.New(true)
  end)},
  {"ctor with too many arguments", fails_with("invalid arguments to ctor method: Marlo.Net.VantorHttpArgument.New", function()
    return Argument.New('1', 'h', 'api', 'x', 'y', 'z')
  end)},
  {"no method overload fits", fails_with("invalid arguments to method: Marlo.TCP.InputPacket.ReadInt", function()
    return input:ReadInt(1)
  end)},
  {"method called with a dot", fails_with("invalid arguments to method: Marlo.TCP.InputPacket.ReadInt", function()
    return input.ReadInt()
  end)},
  {"method on another class's object", fails_with("invalid arguments to method: Marlo.TCP.InputPacket.ReadInt", function()
    return input.ReadInt(out)
  end)},
  {"integer out of range", fails_with("invalid arguments to method: Marlo.TCP.OutputPacket.WriteByte", function()
    out:WriteByte(256)
  end)},
  {"nan for an integer", fails_with("invalid arguments to method: Marlo.TCP.OutputPacket.WriteInt", function()
    out:WriteInt(0/0)
  end)},
  {"string for a number", fails_with("invalid arguments to method: Marlo.TCP.OutputPacket.WriteInt", function()
    out:WriteInt('1')
  end)},
  {"nil packet refused", fails_with("Marlo.TCP.TcpClient.send: the packet is nil", function()
    Marlo.TCP.TcpClient.send(nil)
  end)},
  {"error carries the script position", function()
    local ok, message = run(function()
      local n = input:ReadInt(1)
    end)
    expect_eq(ok, false)
    expect_eq(message:match("^conventions%.lua:%d+: invalid arguments") ~= nil, true, message)
  end},

  -- Properties.
  {"writable property", shows("12", function()
    out.ErrorCode = 12; return out.ErrorCode
  end)},
  {"read-only property", fails_with("property Marlo.TCP.Packet.CommandID is read-only", function()
    out.CommandID = 3
  end)},
  {"read-only static", fails_with("property Marlo.TCP.NetRTT.Instance is read-only", function()
    Marlo.TCP.NetRTT.Instance = nil
  end)},
  {"wrong kind for a property", fails_with("Marlo.TCP.Packet.ErrorCode: invalid value (got string)", function()
    out.ErrorCode = 'x'
  end)},
  {"property out of range", fails_with("Marlo.TCP.Packet.ErrorCode: invalid value (got number)", function()
    out.ErrorCode = 70000
  end)},
  {"unknown member assignment", fails_with("Marlo.TCP.OutputPacket has no member named 'Foo'", function()
    out.Foo = 1
  end)},
  {"unknown static assignment", fails_with("Logger has no member named 'Levle'", function()
    Logger.Levle = 1
  end)},
  {"method assignment", fails_with("method Marlo.TCP.OutputPacket.WriteInt cannot be assigned", function()
    out.WriteInt = 1
  end)},
  {"field read and write", shows("x.org", function()
    local a = Argument.New('1', 'h', 'api'); a.Host = 'x.org'; return a.Host
  end)},

  -- Instance as property and called.
  {"Instance property equals call", shows("true", function()
    return Marlo.TCP.NetRTT.Instance == Marlo.TCP.NetRTT.Instance()
  end)},
  {"Instance called then used", shows("string", function()
    return type(Marlo.TCP.NetRTT.Instance():GetRTTListString())
  end)},

  -- Enumerations.
  {"enum table", shows("025", function()
    return LogLevel.DebugLevel .. LogLevel.WarningLevel .. LogLevel.None
  end)},
  {"enum property takes the table value", shows("3", function()
    Logger.Level = LogLevel.ErrorLevel; return Logger.Level
  end)},
  {"enum property takes a plain number", shows("4", function()
    Logger.Level = 4; return Logger.Level
  end)},
  {"enum property refuses an unknown value", fails_with("Logger.Level: no LogLevel 9", function()
    Logger.Level = 9
  end)},
  {"enum property refuses a fraction", fails_with("Logger.Level: invalid value (got number)", function()
    Logger.Level = 1.5
  end)},

  -- C++ exceptions become errors naming the member.
  {"malformed frame", fails_with("Marlo.TCP.InputPacket.New: ", function()
    return InputPacket.New('\0\0\0', true)
  end)},
  {"read past the body", fails_with("Marlo.TCP.InputPacket.ReadInt: ", function()
    local p = InputPacket.New(3, ''); return p:ReadInt()
  end)},
  {"write past the capacity", fails_with("Marlo.TCP.OutputPacket.WriteInt: ", function()
    local p = OutputPacket.New(1, 0, 2); p:WriteInt(1)
  end)},
  {"bad version text", fails_with("CommonUtils.CompareVersion: ", function()
    return CommonUtils.CompareVersion('1.a', '1')
  end)},
  {"duplicate registration", fails_with("Marlo.TCP.NetRTT.Register: ", function()
    local r = Marlo.TCP.NetRTT.Instance; r:Register(77001, 100); r:Register(77001, 100)
  end)},

  -- Byte strings with embedded zeros, both ways.
  {"bytes in with zeros", shows("18:97,0,0", function()
    local p = OutputPacket.New(1, 0, 8); p:WriteByteBuffer('a\0b\0', 4); local f = p:BufferData();
    return #f .. ':' .. f:sub(15):byte(1) .. ',' .. f:sub(15):byte(2) .. ',' .. f:sub(15):byte(4)
  end)},
  {"bytes out with zeros", shows("4y", function()
    local p = InputPacket.New(3, 'x\0\0y'); local b = p:ReadByteBuffer(4); return #b .. b:sub(4)
  end)},
  {"encrypt returns a byte string", shows("16", function()
    return #Marlo.TCP.TcpClient.Encrypt('\0\1\2', '0123456789abcdef')
  end)},
  {"no frame for command 0", shows("nil", function()
    return OutputPacket.New(0, 0, 4):BufferData()
  end)},

  -- Out parameters are extra results; arrays are tables.
  {"out parameter", shows("127.0.0.1|", function()
    local ip, err = NetWorkUtils.ResolveHostNameToIP('127.0.0.1'); return ip .. '|' .. err
  end)},
  {"out parameter on failure", shows("true", function()
    local ip, err = NetWorkUtils.ResolveHostNameToIP('no-such-host.invalid'); return ip == '' and #err > 0
  end)},
  {"array result is a table", shows("table", function()
    return type(Marlo.TCP.NetRTT.Instance:GetRttList())
  end)},
}
