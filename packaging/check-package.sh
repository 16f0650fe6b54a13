#!/bin/bash
# Checks what packaging/build-package.sh wrote to OUT as a distribution
# would: lintian on the .changes (the source package and the binary one),
# informational and pedantic tags shown, any error or warning failing it;
# then hardening-check on the three programs of the .deb, which prints only
# what fails. Where a checker is not installed, the script says so and fails.
#   bash packaging/check-package.sh OUT
set -euo pipefail
out=${1:?usage: check-package.sh OUT}
shopt -s nullglob
changes=("$out"/varno_*_"$(dpkg --print-architecture)".changes)
debs=("$out"/varno_*_"$(dpkg --print-architecture)".deb)
if [ ${#changes[@]} -ne 1 ] || [ ${#debs[@]} -ne 1 ]; then
  echo "check-package: no single varno .changes and .deb in $out (run build-package.sh first)" >&2
  exit 1
fi
for tool in lintian hardening-check; do
  command -v "$tool" >/dev/null || { echo "check-package: $tool is not installed" >&2; exit 1; }
done

# Every scratch file in OUT: lintian leaves some of its own temporary files
# behind, and they go with this directory.
export TMPDIR=$out/check-tmp
rm -rf "$TMPDIR"
mkdir "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

# lintian warns about running as root on standard error; the findings go to
# standard output, one line each.
lintian -I --pedantic --fail-on error,warning --tag-display-limit 0 "${changes[0]}" \
  2> >(grep -v 'root privileges' >&2)
echo "check-package: lintian -I --pedantic found no error or warning in ${changes[0]##*/}"

unpacked=$(mktemp -d)
dpkg-deb -x "${debs[0]}" "$unpacked"
# Control-flow protection is left out: the programs are built with
# -fcf-protection, but Debian 12's C start-up files do not carry it, so no
# program linked there is marked. The fortify check is left out too: it
# fails a program in which no call has a size the compiler knows (every
# read, memcpy and poll of these takes its size at run time), so it says
# nothing of the flags; that every compile had -D_FORTIFY_SOURCE=2 is what
# the package's tests check, in the build's log.
hardening-check --quiet --nocfprotection --nofortify "$unpacked"/usr/bin/{varno,varnocfg,varnoview}
echo "check-package: hardening-check found the programs hardened"
