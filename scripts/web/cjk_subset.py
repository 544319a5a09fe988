#!/usr/bin/env python3
"""Cuts the CJK font collection down to the letters the game's own texts use, for the browser build.

    cjk_subset.py SOURCE.ttc OUTPUT.ttc ASSETS_DIR

Keeps face 2 (Simplified Chinese, which also holds the Japanese and Korean letters) with every
character of the packaged text files (localisation, catalogue, songs, achievements), the whole of
hiragana and katakana, the CJK punctuation and the full-width forms. The result is again a collection
whose faces 0 to 2 are that one font, so the game opens it at the same path and face as the desktop.
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection


def texts(assets):
    chars = set()
    for path in pathlib.Path(assets).rglob('*'):
        if path.suffix in ('.csv', '.json', '.txt', '.xml') and path.is_file():
            chars.update(path.read_text(encoding='utf-8', errors='ignore'))
    for first, last in ((0x3000, 0x30FF), (0x31F0, 0x31FF), (0xFF00, 0xFFEF)):
        chars.update(chr(c) for c in range(first, last + 1))
    return {ord(c) for c in chars if ord(c) >= 0x20}


def main():
    source, output, assets = sys.argv[1:4]
    collection = TTCollection(source)
    font = collection.fonts[2]
    options = subset.Options()
    options.layout_features = ['*']
    options.name_IDs = ['*']
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=texts(assets))
    subsetter.subset(font)
    result = TTCollection()
    result.fonts = [font, font, font]
    pathlib.Path(output).parent.mkdir(parents=True, exist_ok=True)
    result.save(output, shareTables=True)


if __name__ == '__main__':
    main()
