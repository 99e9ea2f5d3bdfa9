# Draws the icon set: a rounded tile in the colour of the icon's group with a white line glyph.
NAV = "#455A64"; OBJ_DOC="#1E88E5"; OBJ_CASE="#8D6E63"; OBJ_FOLDER="#F9A825"; OBJ_PERSON="#43A047"
OBJ_COMPANY="#00897B"; OBJ_CAT="#8E24AA"; OBJ_FU="#E53935"; OBJ_WF="#3949AB"; ACT="#546E7A"
S='stroke="#fff" stroke-width="2" fill="none" stroke-linecap="round" stroke-linejoin="round"'
F='fill="#fff"'
S3=S.replace('stroke-width="2"', 'stroke-width="3"')
icons = {
 0:  (NAV, f'<path d="M7 16 L16 8 L25 16" {S}/><path d="M10 14 V24 H22 V14" {S}/><path d="M14 24 V19 H18 V24" {S}/>', "home / workplace"),
 1:  (NAV, f'<path d="M8 10 H24 M8 16 H24 M8 22 H24" {S}/><circle cx="12" cy="10" r="2.2" {F}/><circle cx="20" cy="16" r="2.2" {F}/><circle cx="14" cy="22" r="2.2" {F}/>', "adjust view"),
 2:  (OBJ_FU, f'<rect x="9" y="8" width="14" height="16" rx="2" {S} stroke-dasharray="3 2"/><circle cx="16" cy="16" r="2" {F}/>', "other object"),
 5:  (ACT, f'<ellipse cx="16" cy="17" rx="5" ry="7" {S}/><path d="M11 13 L7 11 M21 13 L25 11 M11 18 H7 M21 18 H25 M11 22 L7 25 M21 22 L25 25 M16 11 V24" {S}/>', "debug"),
 6:  (ACT, f'<circle cx="16" cy="16" r="4" {S}/><path d="M16 7 V10 M16 22 V25 M7 16 H10 M22 16 H25 M9.6 9.6 L11.8 11.8 M20.2 20.2 L22.4 22.4 M9.6 22.4 L11.8 20.2 M20.2 11.8 L22.4 9.6" {S}/>', "settings"),
 7:  (NAV, f'<circle cx="16" cy="16" r="8" {S}/><path d="M16 11 V16 L20 18" {S}/><path d="M6 12 L8 8 L11 11" {S}/>', "recent / history"),
 8:  (NAV, f'<path d="M16 7 L18.6 12.9 L25 13.5 L20.1 17.7 L21.6 24 L16 20.6 L10.4 24 L11.9 17.7 L7 13.5 L13.4 12.9 Z" {S}/>', "favourites"),
 10: (ACT, f'<rect x="9" y="15" width="14" height="10" rx="2" {S}/><path d="M12 15 V12 A4 4 0 0 1 20 12 V15" {S}/><circle cx="16" cy="20" r="1.5" {F}/>', "lock"),
 13: (ACT, f'<path d="M6 16 C9 11 12.5 9 16 9 C19.5 9 23 11 26 16 C23 21 19.5 23 16 23 C12.5 23 9 21 6 16 Z" {S}/><circle cx="16" cy="16" r="3" {S}/>', "preview"),
 14: (NAV, f'<circle cx="14" cy="14" r="6" {S}/><path d="M18.5 18.5 L24 24" {S3}/>', "search"),
 15: (ACT, f'<path d="M14 18 L18 14" {S}/><path d="M13 14 L11 16 A3.5 3.5 0 0 0 16 21 L18 19" {S}/><path d="M19 18 L21 16 A3.5 3.5 0 0 0 16 11 L14 13" {S}/>', "linked objects"),
 22: (NAV, f'<path d="M7 18 L10 9 H22 L25 18 V24 H7 Z" {S}/><path d="M7 18 H12 L13.5 21 H18.5 L20 18 H25" {S}/>', "inbox"),
 23: (NAV, f'<rect x="12" y="6" width="8" height="6" rx="1" {S}/><rect x="6" y="20" width="8" height="6" rx="1" {S}/><rect x="18" y="20" width="8" height="6" rx="1" {S}/><path d="M16 12 V16 M10 20 V16 H22 V20" {S}/>', "tree / categories / file references"),
 27: (NAV, f'<rect x="7" y="8" width="18" height="16" rx="2" {S}/><path d="M13 8 V24" {S}/><path d="M9 12 H11 M9 15 H11" {S}/>', "navigation pane"),
 31: (NAV, f'<rect x="7" y="9" width="18" height="15" rx="2" {S}/><path d="M7 13 H25 M11 7 V11 M21 7 V11" {S}/><path d="M12 18 L15 21 L20 16" {S}/>', "open follow-ups"),
 33: (ACT, f'<path d="M11 13 V7 H21 V13" {S}/><rect x="7" y="13" width="18" height="8" rx="1.5" {S}/><path d="M11 18 H21 V25 H11 Z" {S}/>', "print"),
 35: (NAV, f'<path d="M7 15 L25 8 L20 25 L15 18 Z" {S}/><path d="M15 18 L25 8" {S}/>', "started workflows"),
 47: (ACT, f'<path d="M14 8 H8 V24 H24 V18" {S}/><path d="M18 8 H24 V14 M24 8 L15 17" {S}/>', "open with the desktop"),
 52: (ACT, f'<path d="M7 9 H25 L18 17 V24 L14 22 V17 Z" {S}/>', "filter"),
 64: (ACT, f'<path d="M9 16.5 L14 21.5 L23 11" {S3}/>', "done"),
 65: (ACT, f'<path d="M10 10 L22 22 M22 10 L10 22" {S3}/>', "cancel"),
 69: (ACT, f'<path d="M9 11 H23 M13 11 V8 H19 V11 M11 11 L12 25 H20 L21 11" {S}/><path d="M14.5 15 V21 M17.5 15 V21" {S}/>', "clean up"),
 70: (NAV, f'<path d="M9 23 L10 18 L20 8 L24 12 L14 22 Z" {S}/><path d="M18 10 L22 14" {S}/>', "in progress"),
 75: (OBJ_CASE, f'<rect x="7" y="12" width="18" height="12" rx="2" {S}/><path d="M13 12 V9 H19 V12 M7 17 H25" {S}/>', "briefcase"),
 76: (OBJ_CAT, f'<path d="M8 8 H16 L25 17 L17 25 L8 16 Z" {S}/><circle cx="12.5" cy="12.5" r="1.6" {F}/>', "category"),
 77: (OBJ_COMPANY, f'<path d="M8 25 V9 H18 V25 M18 14 H24 V25 M6 25 H26" {S}/><path d="M11 12 H15 M11 16 H15 M11 20 H15 M21 18 V18.1 M21 21 V21.1" {S}/>', "company"),
 78: (OBJ_DOC, f'<path d="M10 7 H19 L23 11 V25 H10 Z" {S}/><path d="M19 7 V11 H23 M13 15 H20 M13 18 H20 M13 21 H18" {S}/>', "document"),
 79: (OBJ_FOLDER, f'<path d="M6 10 H13 L15 12 H26 V24 H6 Z" {S}/><path d="M6 15 H26" {S}/>', "folder"),
 80: (OBJ_PERSON, f'<circle cx="16" cy="12" r="4" {S}/><path d="M8 25 C8 19 12 17 16 17 C20 17 24 19 24 25" {S}/>', "person"),
 81: (OBJ_FU, f'<rect x="7" y="9" width="18" height="15" rx="2" {S}/><path d="M7 13 H25 M11 7 V11 M21 7 V11" {S}/><path d="M16 16 V19 L18 20" {S}/>', "follow-up"),
 85: (OBJ_WF, f'<circle cx="9" cy="16" r="3" {S}/><circle cx="23" cy="10" r="3" {S}/><circle cx="23" cy="22" r="3" {S}/><path d="M12 15 L20 11 M12 17 L20 21" {S}/>', "workflow"),
 86: (OBJ_PERSON, f'<path d="M10 7 L13 7 L15 12 L12.5 14 C13.5 16.5 15.5 18.5 18 19.5 L20 17 L25 19 V22 C25 23.5 23.5 25 22 25 C14 24.5 7.5 18 7 10 C7 8.5 8.5 7 10 7 Z" {S}/>', "call"),
 87: (OBJ_DOC, f'<rect x="6" y="9" width="20" height="14" rx="2" {S}/><path d="M6 10 L16 17 L26 10" {S}/>', "e-mail"),
}
for idx, (color, glyph, what) in icons.items():
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
           f'<title>{what}</title>\n<rect x="1" y="1" width="30" height="30" rx="6" fill="{color}"/>\n{glyph}\n</svg>\n')
    open(f"{idx:02d}.svg", "w").write(svg)
# Glyphs of the style that are no entries of the icon list.
glyphs = {
 "add": (ACT, f'<path d="M16 9 V23 M9 16 H23" {S3}/>', "add an entry"),
 "share": (ACT, f'<circle cx="10" cy="16" r="2.5" {F}/><circle cx="22" cy="9" r="2.5" {F}/><circle cx="22" cy="23" r="2.5" {F}/><path d="M10 16 L22 9 M10 16 L22 23" {S}/>', "share"),
 "compose": (ACT, f'<path d="M8 24 L9 19 L19 9 L23 13 L13 23 Z" {S}/><path d="M17 11 L21 15 M8 24 H24" {S}/>', "edit current object"),
 "server": (NAV, f'<rect x="8" y="7" width="16" height="7" rx="1.5" {S}/><rect x="8" y="18" width="16" height="7" rx="1.5" {S}/><circle cx="12" cy="10.5" r="1.2" {F}/><circle cx="12" cy="21.5" r="1.2" {F}/><path d="M16 14 V18" {S}/>', "server connection"),
 "info": (NAV, f'<circle cx="16" cy="16" r="9" {S}/><path d="M16 15 V22" {S3}/><circle cx="16" cy="11" r="1.6" {F}/>', "information"),
 "keyboard": (ACT, f'<rect x="5" y="10" width="22" height="13" rx="2" {S}/><path d="M9 14 H9.1 M12.5 14 H12.6 M16 14 H16.1 M19.5 14 H19.6 M23 14 H23.1 M10.5 17 H10.6 M14 17 H14.1 M17.5 17 H17.6 M21 17 H21.1 M12 20 H20" {S}/>', "keyboard shortcuts"),
}
for name, (color, glyph, what) in glyphs.items():
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
           f'<title>{what}</title>\n<rect x="1" y="1" width="30" height="30" rx="6" fill="{color}"/>\n{glyph}\n</svg>\n')
    open(f"{name}.svg", "w").write(svg)
with open("icons.qrc", "w") as q:
    q.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/icons">\n')
    for idx in sorted(icons):
        q.write(f'    <file>{idx:02d}.svg</file>\n')
    for name in sorted(glyphs):
        q.write(f'    <file>{name}.svg</file>\n')
    q.write('    <file>README.md</file>\n</qresource>\n</RCC>\n')
