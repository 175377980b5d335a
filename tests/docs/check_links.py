#!/usr/bin/env python3
"""Checks every relative link in the repository's Markdown files: the target
exists, and a #anchor names a heading of the target file by GitHub's rule.
Usage: check_links.py SOURCE_DIR
Prints FILE:LINE: LINK: what is wrong, for each broken link; exits 1 if any."""

import os
import re
import sys
import urllib.parse

# Build trees (build/, and build-x86/ and the like of a Windows build by
# hand) hold generated files and unpacked prefixes, not documentation.
SKIPPED_TOP = re.compile(r"build($|-)")

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}#{1,6}[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); a target has no blanks unless in <...>.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s()<>]+)(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def markdown_files(root):
    for directory, subdirectories, files in os.walk(root):
        top = directory == root
        subdirectories[:] = sorted(
            name for name in subdirectories
            if not name.startswith(".") and not (top and SKIPPED_TOP.match(name)))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(directory, name)


def prose_lines(path):
    """(line number, text) of the lines outside fenced code blocks."""
    fence = None
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.rstrip("\n")
            match = FENCE.match(line)
            if fence:
                if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence):
                    fence = None
                continue
            if match:
                fence = match.group(1)
                continue
            yield number, line


def heading_text(markdown):
    """The text GitHub renders for a heading: code spans and links as their text."""
    text = CODE_SPAN.sub(lambda match: match.group(2).strip(), markdown)
    return re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)


def anchors(path):
    """GitHub's anchors of a file's headings: lower case, punctuation dropped,
    blanks to dashes, and -1, -2, ... on repeats."""
    seen = {}
    result = set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        slug = re.sub(r"[^\w\- ]", "", heading_text(match.group(1)).lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else "%s-%d" % (slug, count))
    return result


def links(path):
    for number, line in prose_lines(path):
        prose = CODE_SPAN.sub(lambda match: " " * len(match.group(0)), line)
        for match in INLINE_LINK.finditer(prose):
            yield number, match.group(1)
        match = REFERENCE.match(prose)
        if match:
            yield number, match.group(1)


def problem(source, target, anchor_cache):
    """What is wrong with a link from the file source, or None."""
    target = target[1:-1] if target.startswith("<") else target
    if SCHEME.match(target):
        return None  # not a relative link
    path, _, anchor = target.partition("#")
    path = urllib.parse.unquote(path)
    resolved = os.path.normpath(os.path.join(os.path.dirname(source), path)) if path else source
    if not os.path.exists(resolved):
        return "no such file %s" % os.path.relpath(resolved)
    if not anchor:
        return None
    if not resolved.endswith(".md"):
        return "an anchor into %s, which is no Markdown file" % os.path.relpath(resolved)
    if resolved not in anchor_cache:
        anchor_cache[resolved] = anchors(resolved)
    if urllib.parse.unquote(anchor) not in anchor_cache[resolved]:
        return "no heading in %s has the anchor #%s" % (os.path.relpath(resolved), anchor)
    return None


def main(arguments):
    if len(arguments) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = os.path.abspath(arguments[0])
    files = list(markdown_files(root))
    os.chdir(root)
    anchor_cache = {}
    broken = 0
    for path in files:
        for number, target in links(path):
            reason = problem(path, target, anchor_cache)
            if reason:
                print("%s:%d: %s: %s" % (os.path.relpath(path), number, target, reason))
                broken += 1
    print("%d Markdown files, %d broken links" % (len(files), broken))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
