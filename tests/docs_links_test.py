#!/usr/bin/env python3
"""Checks the project's Markdown documents as a reader follows them.

  docs_links_test.py SOURCE_DIR

Every relative link and picture of README.md, NEWS.md, bench/README.md and
docs/*.md must name a file that exists, and a link's "#anchor" a heading of
the file it points to (as the Markdown renderers of code hosts make
anchors). A guide under docs/ must list each of its sections in its
"Contents", so that every section can be found from there.
"""

import pathlib
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
IMG = re.compile(r'<img\s[^>]*src="([^"]+)"')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')


def without_code(text):
    """The text with fenced code blocks blanked (their lines kept)."""
    out, fenced = [], False
    for line in text.split('\n'):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            out.append('')
        else:
            out.append('' if fenced else line)
    return out


def anchor(title):
    title = re.sub(r'`([^`]*)`', r'\1', title)
    title = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', title)
    title = title.strip().lower()
    title = re.sub(r'[^\w\- ]', '', title)
    return title.replace(' ', '-')


def headings(path):
    found, seen = [], {}
    for line in without_code(path.read_text(encoding='utf-8')):
        m = HEADING.match(line)
        if not m:
            continue
        a = anchor(m.group(2))
        n = seen.get(a, 0)
        seen[a] = n + 1
        found.append((len(m.group(1)), m.group(2), a if n == 0 else f'{a}-{n}'))
    return found


def main(source):
    root = pathlib.Path(source).resolve()
    documents = [root / 'README.md', root / 'NEWS.md', root / 'bench' / 'README.md']
    documents += sorted((root / 'docs').glob('*.md'))
    faults = []
    for doc in documents:
        lines = without_code(doc.read_text(encoding='utf-8'))
        for number, line in enumerate(lines, 1):
            line = re.sub(r'`[^`]*`', '', line)
            targets = LINK.findall(line) + IMG.findall(line)
            for target in targets:
                if re.match(r'^[a-z]+:', target):
                    continue  # a web address or mail: not checked offline
                name, _, fragment = target.partition('#')
                file = (doc.parent / name).resolve() if name else doc
                where = f'{doc.relative_to(root)}:{number}: {target}'
                if not file.exists():
                    faults.append(f'{where}: no such file')
                    continue
                if fragment and file.suffix == '.md':
                    if fragment not in {a for _, _, a in headings(file)}:
                        faults.append(f'{where}: no such heading')
        if doc.parent.name == 'docs':
            sections = headings(doc)
            text = doc.read_text(encoding='utf-8')
            if '## Contents' not in text:
                faults.append(f'{doc.relative_to(root)}: no "Contents"')
                continue
            contents = text.split('## Contents', 1)[1].split('\n## ', 1)[0]
            listed = set(re.findall(r'\]\(#([^)]+)\)', contents))
            for level, title, a in sections:
                if level >= 2 and title != 'Contents' and a not in listed:
                    faults.append(f'{doc.relative_to(root)}: "{title}" is not in its Contents')
    for fault in faults:
        print(fault)
    print(f'{len(documents)} documents checked, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
