#!/usr/bin/env bash
# statmach-diff and statmach-merge as git's drivers, in a throwaway
# repository, configured with the lines docs/diff-merge.md gives: git diff and
# git log -p show the semantic lines (textconv, external diff, difftool), and
# git merge of two branches that edit one form in different places merges it
# with the merge driver; a conflicting merge leaves the file conflicted.
set -euo pipefail
DIFF="$1"
MERGE="$2"
FORM="$3"
WORK="$4"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

git init -q -b main repo
cd repo
git config user.email test@example.invalid
git config user.name Test
git config commit.gpgsign false
# The lines of docs/diff-merge.md.
echo '*.dfm diff=statmach merge=statmach' > .gitattributes
git config diff.statmach.textconv "$DIFF --textconv"
git config merge.statmach.name "statmach form merge"
git config merge.statmach.driver "$MERGE %O %A %B -o %A"

cp "$FORM" Unit1.dfm
git add .gitattributes Unit1.dfm
git commit -q -m base

# textconv: git diff shows changed properties as lines of their own.
sed -i "s/Hint = 'Turn page'/Hint = 'Next page'/" Unit1.dfm
git diff > textconv.out
grep -q "^-StateNode2: Hint = 'Turn page'" textconv.out || fail "textconv: old line missing: $(cat textconv.out)"
grep -q "^+StateNode2: Hint = 'Next page'" textconv.out || fail "textconv: new line missing"
git checkout -q Unit1.dfm

# External diff: the change lines themselves, in git diff and git log -p.
sed -i "s/FalseState = StateLink1/FalseState = StateNodeReset/" Unit1.dfm
GIT_EXTERNAL_DIFF="$DIFF" git diff > external.out
grep -qx "StateBoolean1: FalseState StateLink1 -> StateNodeReset" external.out || fail "external diff: $(cat external.out)"
git commit -q -am rewire
git -c diff.statmach.command="$DIFF" log -p --ext-diff -1 > log.out
grep -qx "StateBoolean1: FalseState StateLink1 -> StateNodeReset" log.out || fail "log -p: $(cat log.out)"
# difftool.
git difftool -y -x "$DIFF" HEAD~1 HEAD > difftool.out || test $? -le 1
grep -qx "StateBoolean1: FalseState StateLink1 -> StateNodeReset" difftool.out || fail "difftool: $(cat difftool.out)"

# The merge driver: a caption on one branch, a move of another state on the other.
git checkout -q -b theirs
sed -i "s/Hint = 'Get new book'/Hint = 'Fetch a book'/" Unit1.dfm
git commit -q -am caption
git checkout -q main
sed -i "0,/Left = 18/s//Left = 26/" Unit1.dfm
git commit -q -am move
git merge -q --no-edit theirs || fail "the merge driver did not merge: $(git status --short)"
grep -q "Hint = 'Fetch a book'" Unit1.dfm || fail "their caption is not in the merge"
grep -q "Left = 26" Unit1.dfm || fail "our move is not in the merge"

# A conflict: one caption two ways; the file stays conflicted, holding ours.
git checkout -q -b other HEAD~1
sed -i "s/Hint = 'Lick finger'/Hint = 'Wet finger'/" Unit1.dfm
git commit -q -am theirs-caption
git checkout -q main
sed -i "s/Hint = 'Lick finger'/Hint = 'Dry finger'/" Unit1.dfm
git commit -q -am ours-caption
if git merge -q --no-edit other > merge.out 2>&1; then fail "a conflict merged cleanly"; fi
git status --short | grep -q "^UU Unit1.dfm" || fail "the form is not conflicted: $(git status --short)"
grep -q "Hint = 'Dry finger'" Unit1.dfm || fail "the conflicted form does not hold ours"
grep -q "conflict: StateTransition1: Hint" merge.out || fail "the conflict was not told: $(cat merge.out)"
echo "git drivers: all passed"
