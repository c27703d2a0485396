#!/usr/bin/env python3
"""Writes the views' SVG images, the logo and the application icon.

Every colour is read from the style singleton qml/Common/AppStyle/AppStyle.qml,
so the images follow the style. Only SVG Tiny features are used (shapes, paths,
strokes and fills; no CSS, filters or masks). Run from anywhere:

    python3 scripts/make-images.py
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
STYLE = ROOT / "qml" / "Common" / "AppStyle" / "AppStyle.qml"
IMAGES = ROOT / "resources" / "images"


def read_colours():
    pattern = re.compile(r'readonly property color (\w+): "(#[0-9A-Fa-f]{6,8})"')
    return {name: value for name, value in pattern.findall(STYLE.read_text(encoding="utf-8"))}


C = read_colours()


def svg(body, size=48, width=None, height=None):
    w = width or size
    h = height or size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n{body}</svg>\n')


def stroke(colour, width=3.5):
    return (f'fill="none" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round"')


# --- shapes, each a function of its colour ----------------------------------------

def library(c):
    rows = "".join(f'  <circle cx="9" cy="{y}" r="3" fill="{c}"/>\n'
                   f'  <line x1="17" y1="{y}" x2="41" y2="{y}" {stroke(c)}/>\n'
                   for y in (12, 24, 36))
    return rows


def monitor(c):
    return (f'  <rect x="4" y="6" width="40" height="36" rx="5" {stroke(c, 3)}/>\n'
            f'  <polyline points="9,27 16,27 20,16 26,34 30,22 33,27 39,27" {stroke(c, 3)}/>\n')


def devices(c):
    return (f'  <rect x="6" y="8" width="36" height="32" rx="5" {stroke(c, 3)}/>\n'
            f'  <rect x="13" y="14" width="22" height="10" rx="2" fill="{c}"/>\n'
            f'  <circle cx="16" cy="32" r="3" fill="{c}"/>\n'
            f'  <circle cx="32" cy="32" r="3" fill="{c}"/>\n')


def three_dots(c):
    return "".join(f'  <circle cx="24" cy="{y}" r="4" fill="{c}"/>\n' for y in (10, 24, 38))


BELL = ("M24 6 C15 6 12 13 12 21 L12 30 L7 36 L41 36 L36 30 L36 21 C36 13 33 6 24 6 Z")


def bell(c):
    return (f'  <path d="{BELL}" fill="{c}"/>\n'
            f'  <circle cx="24" cy="40" r="4" fill="{c}"/>\n')


def bell_off(c):
    return (f'  <path d="{BELL}" {stroke(c, 3)}/>\n'
            f'  <circle cx="24" cy="40" r="3" fill="{c}"/>\n'
            f'  <line x1="6" y1="6" x2="42" y2="42" {stroke(c, 3.5)}/>\n')


def star_points():
    import math
    pts = []
    for i in range(10):
        r = 20 if i % 2 == 0 else 8.5
        a = math.pi / 2 + i * math.pi / 5
        pts.append(f"{24 + r * math.cos(a):.2f},{25 - r * math.sin(a):.2f}")
    return " ".join(pts)


def star_outline(c):
    return f'  <polygon points="{star_points()}" {stroke(c, 2.5)}/>\n'


def star_filled(c):
    return f'  <polygon points="{star_points()}" fill="{c}" stroke="{c}" stroke-width="2.5" stroke-linejoin="round"/>\n'


def trash(c):
    return (f'  <line x1="8" y1="12" x2="40" y2="12" {stroke(c, 3)}/>\n'
            f'  <path d="M19 12 L19 7 L29 7 L29 12" {stroke(c, 3)}/>\n'
            f'  <path d="M12 12 L14 42 L34 42 L36 12" {stroke(c, 3)}/>\n'
            f'  <line x1="20" y1="19" x2="20" y2="35" {stroke(c, 2.5)}/>\n'
            f'  <line x1="28" y1="19" x2="28" y2="35" {stroke(c, 2.5)}/>\n')


def copy(c):
    return (f'  <rect x="6" y="14" width="24" height="28" rx="3" {stroke(c, 3)}/>\n'
            f'  <path d="M16 14 L16 6 L42 6 L42 34 L30 34" {stroke(c, 3)}/>\n')


def edit(c):
    return (f'  <path d="M10 38 L12 29 L32 9 L39 16 L19 36 Z" {stroke(c, 3)}/>\n'
            f'  <line x1="28" y1="13" x2="35" y2="20" {stroke(c, 3)}/>\n'
            f'  <line x1="8" y1="43" x2="40" y2="43" {stroke(c, 3)}/>\n')


def play(c):
    return f'  <polygon points="14,8 40,24 14,40" fill="{c}" stroke="{c}" stroke-width="3" stroke-linejoin="round"/>\n'


def info(c):
    return (f'  <circle cx="24" cy="24" r="19" {stroke(c, 3)}/>\n'
            f'  <circle cx="24" cy="14" r="2.5" fill="{c}"/>\n'
            f'  <line x1="24" y1="21" x2="24" y2="35" {stroke(c, 4)}/>\n')


def approved(c):
    return (f'  <circle cx="24" cy="24" r="22" fill="{c}"/>\n'
            f'  <polyline points="13,25 21,33 36,16" {stroke(C["textWhite"], 4)}/>\n')


def approved_empty(c):
    # The mark of a row that is not chosen: an empty ring, so it never reads as ticked.
    return f'  <circle cx="24" cy="24" r="20.5" {stroke(c, 3)}/>\n'


def pause(c):
    return (f'  <rect x="12" y="9" width="8" height="30" rx="2" fill="{c}"/>\n'
            f'  <rect x="28" y="9" width="8" height="30" rx="2" fill="{c}"/>\n')


def repeat(c):
    return (f'  <path d="M38 24 A14 14 0 1 1 33.9 14.1" {stroke(c, 4)}/>\n'
            f'  <polygon points="29,6 40,9 35,19" fill="{c}"/>\n')


def cancel(c):
    return f'  <rect x="11" y="11" width="26" height="26" rx="3" fill="{c}"/>\n'


def cross(c):
    return (f'  <line x1="12" y1="12" x2="36" y2="36" {stroke(c, 4)}/>\n'
            f'  <line x1="36" y1="12" x2="12" y2="36" {stroke(c, 4)}/>\n')


def slider_pointer(c):
    return f'  <path d="M3 3 L23 3 L23 27 L13 37 L3 27 Z" fill="{c}"/>\n'


def bluetooth(c):
    return (f'  <polyline points="13,15 33,33 24,41 24,7 33,15 13,33" {stroke(c, 3.5)}/>\n')


def ble_off(c):
    return bluetooth(c) + f'  <line x1="8" y1="8" x2="40" y2="40" {stroke(C["textRed"], 3)}/>\n'


# --- the image table ----------------------------------------------------------------

def images():
    up, down, hover = C["textActive"], C["textLinkActive"], C["textLinkHovered"]
    disabled, white = C["buttonDisabled"], C["textWhite"]
    table = {}
    for name, shape in (("library", library), ("nowruning", monitor), ("devices", devices)):
        table[f"{name}_up"] = shape(up)
        table[f"{name}_down"] = shape(down)
        table[f"{name}_hover"] = shape(hover)
    table["nowruning_disabled"] = monitor(disabled)
    table["Tree_dots_down"] = three_dots(up)
    table["Tree_dots_hover"] = three_dots(hover)
    table["bell_enabled_down"] = bell(down)
    table["bell_enabled_hover"] = bell(hover)
    table["bell_grey"] = bell_off(C["textGrey"])
    table["bell_disabled_hover"] = bell_off(hover)
    # The current row lies on the blue highlight, where blue stars would vanish: its
    # stars are white, and dark under the mouse, like the row's dark name.
    for row, outline, filled, over in (("selected", white, white, C["textBlack"]),
                                       ("unselected", up, C["buttonNormal"], hover)):
        table[f"star_{row}_up"] = star_outline(outline)
        table[f"star_{row}_down"] = star_filled(filled)
        table[f"star_{row}_hover"] = star_outline(over)
    table["delete"] = trash(white)
    table["copy"] = copy(white)
    table["edit"] = edit(white)
    table["run"] = play(white)
    table["info"] = info(white)
    table["approved_button_up"] = approved(C["buttonNormal"])
    table["approved_button_down"] = approved(C["buttonPressed"])
    table["approved_button_hover"] = approved_empty(C["buttonHover"])
    for name, shape in (("pause", pause), ("repeat", repeat), ("cancel", cancel)):
        table[f"{name}_down"] = shape(white)
        table[f"{name}_hover"] = shape(C["textPressed"])
        table[f"{name}_disabled"] = shape(disabled)
    table["white_x_up"] = cross(white)
    table["white_x_down"] = cross(C["textPressed"])
    table["white_x_hover"] = cross(up)
    table["red_x_up"] = cross(C["redButtonNormal"])
    table["red_x_down"] = cross(C["redButtonPressed"])
    table["red_x_hover"] = cross(C["redButtonHover"])
    table["ble_connect"] = bluetooth(C["textLinkActive"])
    table["ble_disconnect"] = ble_off(C["textGrey"])
    return table


def slider_svgs():
    return {f"slider_pointer_{state}": svg(slider_pointer(C[colour]), width=26, height=40)
            for state, colour in (("up", "buttonNormal"), ("down", "buttonPressed"))}


def wave(colour, width):
    return (f'<path d="M6 30 C12 30 12 12 18 12 S24 30 30 30 S36 12 42 12" '
            f'{stroke(colour, width)}/>')


def logo():
    # 120 x 38: a wave mark and the name, drawn in Lato (loaded before any image).
    return svg(f'  <rect x="1" y="3" width="32" height="32" rx="8" fill="{C["backgroundBlue"]}"/>\n'
               f'  <g transform="translate(-4.5,-2) scale(0.9)">{wave(C["textWhite"], 4)}</g>\n'
               f'  <text x="39" y="27" font-family="Lato" font-weight="bold" font-size="21" '
               f'fill="{C["textWhite"]}">Quorvin</text>\n', width=120, height=38)


def icon():
    return svg(f'  <rect x="8" y="8" width="240" height="240" rx="48" fill="{C["backgroundBlue"]}"/>\n'
               f'  <g transform="scale(5.3) translate(0.2,0.2)">{wave(C["textWhite"], 3)}</g>\n'
               f'  <circle cx="128" cy="206" r="14" fill="{C["redButtonNormal"]}"/>\n', size=256)


def main():
    IMAGES.mkdir(parents=True, exist_ok=True)
    for old in IMAGES.glob("*.svg"):
        old.unlink()
    files = {name: svg(body) for name, body in images().items()}
    files.update(slider_svgs())
    for name, text in files.items():
        (IMAGES / f"{name}.svg").write_text(text, encoding="utf-8")
    (ROOT / "resources" / "quorvin_logo.svg").write_text(logo(), encoding="utf-8")
    (ROOT / "resources" / "icon.svg").write_text(icon(), encoding="utf-8")
    print(f"make-images: {len(files)} images, logo and icon written")


if __name__ == "__main__":
    main()
