#!/usr/bin/env bash
# The link check against a small tree of its own whose broken links are
# known: it must name each of them by file, line and link, and nothing else.
# Usage: check_links_test.sh PYTHON3 CHECK_LINKS.py WORK_DIR
set -euo pipefail
python=$1 check=$2 work=$3

rm -rf "$work"
mkdir -p "$work/docs" "$work/build" "$work/.git"
cat >"$work/README.md" <<'MD'
# Top `title`: here

[fine](docs/guide.md) and [fine too](docs/guide.md#a-section) and ![fine](docs/figure.png)
[no file](docs/missing.md) and [no heading](docs/guide.md#no-section)
[fine, own heading](#top-title-here) and [no own heading](#top)
[fine, repeated heading](docs/guide.md#a-section-1) and [not repeated twice](docs/guide.md#a-section-2)
`[in code](docs/missing.md)` and [external](https://example.invalid/missing.md)
[fine, percent](docs/guide%20two.md) and ![no figure](docs/missing.png)
[anchor into no Markdown](docs/figure.png#top)

```
[in a fenced block](docs/missing.md)
```

[reference]: docs/missing-reference.md
MD
cat >"$work/docs/guide.md" <<'MD'
# Guide
## A section
## A section
[up](../README.md#top-title-here) and [up, no heading](../README.md#guide)
MD
: >"$work/docs/guide two.md"
: >"$work/docs/figure.png"
echo '[build trees are not checked](missing.md)' >"$work/build/notes.md"
echo '[nor hidden folders](missing.md)' >"$work/.git/notes.md"

status=0
output=$("$python" "$check" "$work") || status=$?
expected='README.md:4: docs/missing.md: no such file docs/missing.md
README.md:4: docs/guide.md#no-section: no heading in docs/guide.md has the anchor #no-section
README.md:5: #top: no heading in README.md has the anchor #top
README.md:6: docs/guide.md#a-section-2: no heading in docs/guide.md has the anchor #a-section-2
README.md:8: docs/missing.png: no such file docs/missing.png
README.md:9: docs/figure.png#top: an anchor into docs/figure.png, which is no Markdown file
README.md:15: docs/missing-reference.md: no such file docs/missing-reference.md
docs/guide.md:4: ../README.md#guide: no heading in README.md has the anchor #guide
3 Markdown files, 8 broken links'
if [ "$status" != 1 ] || [ "$output" != "$expected" ]; then
  echo "link check test: FAILED: exit status $status (1 expected); its output:" >&2
  printf '%s\n' "$output" >&2
  echo "expected:" >&2
  printf '%s\n' "$expected" >&2
  exit 1
fi
echo "link check test: every broken link named, and only those"
