#!/usr/bin/env python3
"""Writes the demo game's three screens and its symbol cells as templates
(game/Resources/Demo/*.json). Panels, buttons and cards are the common
atlas's white sprite, tinted, with labels; the symbols are the tiles that
tools/art draws into game/Resources/Demo/Atlases. Run this after changing
the layout below:

    build/default/tools/art/art --font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
        --out game/Resources/Demo/Atlases
    python3 game/tools/make_demo_screens.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Resources", "Demo")
ATLAS = {"asset": "UI/Atlases/Common"}
UI = 5

# Symbols of the slot machine; their tiles are drawn by tools/art.
SYMBOLS = ["J", "Q", "K", "A", "BAR", "7"]
PITCH = 130
SYMBOL = 120
REEL_GAP = 150
ROWS = 3
REELS = 5


def node(name, components=(), children=(), position=(0, 0, 0), active=True, node_id=None):
    if len(children) == 3 and all(isinstance(v, (int, float)) for v in children):
        children, position = (), children  # node(name, components, (x, y, z))
    n = {"name": name, "layer": UI, "transform": {"position": list(position)}, "components": list(components),
         "children": list(children)}
    if not active:
        n["active"] = False
    if node_id:
        n["id"] = node_id
    return n


def sprite(width, height, depth, color, name="white", kind="Simple"):
    return {"type": "UISprite", "atlas": ATLAS, "spriteName": name, "spriteType": kind, "width": width,
            "height": height, "depth": depth, "color": color}


def label(text, size, depth, color=(1, 1, 1, 1), width=600, height=80):
    return {"type": "UILabel", "text": text, "fontSize": size, "depth": depth, "color": list(color), "width": width,
            "height": height, "overflowMethod": "ShrinkContent"}


def button(name, text, position, width=320, height=110, color=(0.96, 0.78, 0.25, 1)):
    return node(name, [sprite(width, height, 10, list(color)), {"type": "BoxCollider"},
                       {"type": "UIButton"}],
                [node("Label", [label(text, 34, 11, (0.15, 0.1, 0.05, 1), width - 20, height - 20)])], position)


def screen(name, background, children, depth=10):
    return node(name, [{"type": "UIPanel", "depth": depth}],
                [node("Background", [sprite(1400, 800, 0, background)])] + children)


def lobby():
    return screen("Lobby", [0.05, 0.22, 0.15, 1], [
        node("Title", [label("Kelvo Card Club", 72, 2, (1, 0.9, 0.5, 1), 900, 100)], (0, 220, 0)),
        node("Subtitle", [label("Pick a game", 32, 2, (0.85, 0.95, 0.85, 1))], (0, 130, 0)),
        button("LobbyTableButton", "Card table", (-200, -30, 0)),
        button("LobbySlotsButton", "Slot machine", (200, -30, 0)),
        node("LobbyStatus", [label("offline", 26, 2, (0.8, 0.9, 0.8, 1), 1000, 60)], (0, -250, 0)),
    ])


def card(index):
    x = (index - 2) * 140
    return node("Card%d" % (index + 1), [sprite(120, 170, 3, [0.98, 0.97, 0.92, 1])],
                [node("Face", [label("?", 44, 4, (0.1, 0.1, 0.1, 1), 110, 80)])], (x, 90, 0))


def table():
    return screen("Table", [0.08, 0.40, 0.22, 1], [
        node("Title", [label("Table: table-1", 40, 2, (1, 0.95, 0.7, 1))], (0, 290, 0)),
        node("Felt", [sprite(820, 260, 1, [0.05, 0.30, 0.15, 1])], (0, 90, 0)),
    ] + [card(i) for i in range(5)] + [
        node("TableChat", [label("chat: -", 28, 2, (1, 1, 1, 1), 900, 50)], (0, -90, 0)),
        node("TableVoiceStatus", [label("voice: ready", 24, 2, (0.85, 0.95, 1, 1), 900, 40)], (0, -140, 0)),
        button("TableVoiceButton", "Voice", (-320, -250, 0), 240, 100, (0.55, 0.80, 0.98, 1)),
        button("TableSlotsButton", "Slot machine", (0, -250, 0)),
        button("TableBackButton", "Lobby", (320, -250, 0), 240, 100, (0.85, 0.85, 0.85, 1)),
    ])


def symbol_cell(name):
    # The tile of the symbol atlas that tools/art draws (game/Resources/Demo/Atlases/Symbols.png).
    image = {"type": "UISprite", "atlas": {"asset": "Demo/Atlases/Symbols"}, "spriteName": name, "spriteType": "Simple",
             "width": SYMBOL, "height": SYMBOL, "depth": 5}
    return node(name, [{"type": "SlotsCell", "symbolName": name, "sprite": {"ref": "image"}}], [
        node("Image", [image], node_id="image"),
    ])


def reel(index):
    x = (index - (REELS - 1) / 2) * REEL_GAP
    slots = [[0, (j - 1) * PITCH, 0] for j in range(ROWS + 1)]
    return node("Reel%d" % index, [{"type": "SlotsReel", "controller": {"ref": "board"}, "symbolPos": slots,
                                    "col": index}], position=(x, 0, 0))


def win_effects():
    """What a win plays, left of the board: a frame animation (flashing
    sprites of the common atlas), a skeleton (rays turning out of a core) and
    a particle burst, in their own panel above the board."""
    flash = node("WinFlash", [
        {"type": "UISprite", "atlas": ATLAS, "spriteName": "white", "width": 120, "height": 120, "depth": 1,
         "color": [1, 0.8, 0.3, 0.9]},
        {"type": "FrameAnimPlayer", "AnimationName": "WinFlash", "IsAutoPlay": False,
         "ConfigText": {"asset": "Demo/Effects/WinFlash"}}], (0, 0, 0))
    star = node("WinStar", [
        {"type": "SkeletonAnimation", "skeletonData": {"asset": "Demo/Effects/WinStar"}},
        {"type": "SpineWidget", "depth": 2},
        {"type": "SkeletonRendererNguiClip"}], (0, 0, 0))
    burst = node("WinBurst", [
        {"type": "UIInvisibleWidget", "depth": 3},
        {"type": "ParticleSystem", "material": {"name": "coins", "renderQueue": 3000},
         "main": {"duration": 1, "loop": False, "startLifetime": [0.9, 1.4], "startSpeed": [260, 520],
                  "startSize": [8, 16], "startColor": [1, 0.85, 0.2, 1], "gravityModifier": 60,
                  "maxParticles": 120, "playOnAwake": False},
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 90}]},
         "shape": {"angle": 55, "radius": 12},
         "sizeOverLifetime": {"keys": [[0, 1], [1, 0.4]]},
         "randomSeed": 7},
        {"type": "ModifyRenderQPanel"}], (0, 0, 0))
    return node("WinEffects", [{"type": "UIPanel", "depth": 40}], [flash, star, burst], (-520, 120, 0),
                active=False)


def slot_machine():
    board = node("Board", [
        {"type": "UIPanel", "depth": 20, "clipping": "SoftClip",
         "baseClipRegion": [0, 0, REELS * REEL_GAP + 10, ROWS * PITCH], "clipSoftness": [0, 0]},
        {"type": "SlotsController", "rowCount": ROWS, "colCount": REELS, "symbolWidth": SYMBOL,
         "symbolHeight": SYMBOL, "marginSize": PITCH - SYMBOL, "symbolSizePlusMargin": PITCH, "dampingHeight": 28,
         "dampingLastTime": 0.25, "spinSpeed": 2600, "spinLastTime": 0.5, "instanceSymbolCount": 12,
         "usingSymbols": [{"symbolName": n, "obj": {"asset": "Demo/Symbols/" + n}} for n in SYMBOLS]},
    ], [reel(i) for i in range(REELS)], (0, 40, 0), node_id="board")
    line = node("PayLine", [{"type": "UIPanel", "depth": 30},
                            {"type": "LineItem", "line": {"ref": "lineTexture"}, "lineTweenAlpha": {"ref": "lineTexture"},
                             "color": [1, 0.2, 0.2, 1]}],
                [node("LineTexture", [
                    {"type": "UITexture", "texture": {"asset": "UI/Atlases/Common.png"},
                     "uvRect": [0.03125, 0.90625, 0.0625, 0.0625], "width": 10, "height": 10, "pivot": "Left",
                     "depth": 1, "color": [1, 0.2, 0.2, 1]},
                    {"type": "TweenAlpha", "from": 1, "to": 0.35, "duration": 0.4, "style": "PingPong"}],
                    node_id="lineTexture")], active=False)
    return screen("SlotMachine", [0.12, 0.07, 0.20, 1], [
        node("Title", [label("Lucky Sevens", 52, 2, (1, 0.85, 0.3, 1))], (0, 300, 0)),
        node("Frame", [sprite(REELS * REEL_GAP + 40, ROWS * PITCH + 40, 1, [0.9, 0.75, 0.3, 1])], (0, 40, 0)),
        node("Window", [sprite(REELS * REEL_GAP + 10, ROWS * PITCH, 2, [0.97, 0.95, 0.90, 1])], (0, 40, 0)),
        board,
        line,
        node("SlotsWin", [label("WIN 0", 44, 3, (1, 1, 0.6, 1), 700, 70)], (0, -230, 0)),
        node("SlotsCounter", [{"type": "iTweenEvent"}]),
        win_effects(),
        button("SlotsSpinButton", "SPIN", (0, -305, 0), 260, 90, (0.35, 0.85, 0.35, 1)),
        button("SlotsBackButton", "Lobby", (-480, -305, 0), 220, 90, (0.85, 0.85, 0.85, 1)),
        node("SlotsStatus", [label("bet 10", 26, 3, (0.9, 0.9, 1, 1), 360, 40)], (470, -305, 0)),
    ])


def write(relative, value):
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, indent=1, ensure_ascii=False)
        out.write("\n")


def main():
    write("Lobby.json", lobby())
    write("Table.json", table())
    write("SlotMachine.json", slot_machine())
    for name in SYMBOLS:
        write("Symbols/%s.json" % name, symbol_cell(name))


if __name__ == "__main__":
    main()
