# Writes CHANGELOG.md as the Debian changelog of the package, to the file
# `out`: one entry per released version, newest first as in CHANGELOG.md; the
# Unreleased section stays out. Each section (Added, Changed, Fixed) becomes
# a line "  Added:" and each of its items a "  * " paragraph, wrapped to 78
# columns; a version's date becomes the trailer's date at midnight UTC.
#   awk -v out=changelog -v maintainer="NAME <ADDRESS>" -f changelog.awk CHANGELOG.md

# "2026-12-24" as "Thu, 24 Dec 2026 00:00:00 +0000".
function debianDate(day,    part, y, m, d, shift, weekday) {
  if (split(day, part, "-") != 3) fail("a version's date is not YYYY-MM-DD: " day)
  y = part[1] + 0; m = part[2] + 0; d = part[3] + 0
  # The weekday by Sakamoto's rule: 0 is Sunday.
  split("0 3 2 5 0 3 5 1 4 6 2 4", shift, " ")
  if (m < 3) y--
  weekday = (y + int(y / 4) - int(y / 100) + int(y / 400) + shift[m] + d) % 7
  return substr("SunMonTueWedThuFriSat", weekday * 3 + 1, 3) ", " d " " \
         substr("JanFebMarAprMayJunJulAugSepOctNovDec", m * 3 - 2, 3) " " part[1] " 00:00:00 +0000"
}

function fail(message) { print "changelog.awk: " message > "/dev/stderr"; failed = 1; exit 1 }

function wrap(text, first, rest,    n, i, words, line) {
  n = split(text, words, " ")
  line = first words[1]
  for (i = 2; i <= n; i++) {
    if (length(line) + 1 + length(words[i]) > 78) { print line > out; line = rest words[i] }
    else line = line " " words[i]
  }
  print line > out
}

# Prints the paragraph gathered so far, after its section's line when it is
# the section's first, and a blank line between blocks.
function flush() {
  if (paragraph == "") return
  if (heading != "") { if (lines++) print "" > out; print "  " heading ":" > out; heading = "" }
  else if (first == "  " && lines++) print "" > out
  wrap(paragraph, first, rest)
  paragraph = ""
}

function endEntry() {
  flush()
  if (inEntry) print "\n -- " maintainer "  " date > out
  inEntry = 0
}

/^## \[/ {
  endEntry()
  version = $0; sub(/^## \[/, "", version); sub(/\].*$/, "", version)
  if (version == "Unreleased") next
  day = $0
  if (!sub(/^.*\] - /, "", day)) fail("version " version " has no date")
  date = debianDate(day)
  if (entries++) print "" > out
  print "varno (" version ") unstable; urgency=medium\n" > out
  inEntry = 1; lines = 0; heading = ""
  next
}
!inEntry { next }
/^### / { flush(); heading = substr($0, 5); next }
/^- / { flush(); paragraph = substr($0, 3); first = "  * "; rest = "    "; next }
/^[ \t]*$/ { flush(); next }
{
  text = $0; sub(/^ +/, "", text)
  if (paragraph == "") { paragraph = text; first = "  "; rest = "  " }
  else paragraph = paragraph " " text
}
END {
  if (failed) exit 1
  endEntry()
  if (!entries) fail("no released version")
}
