-- The Lua libraries that come with the shell, without any file in the game
-- folder: cjson, LPeg and its "re", LuaSocket's Lua modules, bit, pb.
return {
  {"cjson encodes and decodes", function()
    local cjson = require "cjson"
    expect_eq(cjson.encode({seat = 3}), '{"seat":3}')
    expect_eq(cjson.decode('{"cards":[8,7]}').cards[2], 7)
  end},

  {"re matches with a grammar", function()
    local re = require "re"
    expect_eq(re.match("room=table-1", "'room=' {[%w-]+}"), "table-1")
  end},

  {"socket.url parses and builds addresses", function()
    local url = require "socket.url"
    local parts = url.parse("https://cdn.example.org/version/info.txt?channel=demo")
    expect_eq(parts.host, "cdn.example.org")
    expect_eq(parts.query, "channel=demo")
    expect_eq(url.build({scheme = "http", host = "127.0.0.1", port = "8080", path = "/a"}), "http://127.0.0.1:8080/a")
  end},

  {"mime encodes base64", function()
    local mime = require "mime"
    expect_eq((mime.b64("card")), "Y2FyZA==")
  end},
}
