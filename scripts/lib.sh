# SPDX-License-Identifier: MIT
# What the scripts share. A script starts with
#   . "$(dirname "$0")/lib.sh"
# which turns on `set -euo pipefail` and sets ROOT (the checkout). Then:
#
# Counting (a suite prints one last line "NAME: N passed, M failed" and exits
# 0 only when nothing failed; scripts/test adds the lines up):
#   suite NAME              name the summary line (before the first check)
#   ok TEXT                 one check passed
#   bad TEXT [LOG]          one check failed; shows the last 20 lines of LOG
#   check TEXT CMD [ARG...] runs CMD: ok when it exits 0, else bad
#   count P F               adds P passed and F failed (a sub-run's figures)
#   finish                  prints the summary line and exits (0 only if none failed)
#   give_up TEXT [LOG]      bad TEXT, then finish: for a suite that cannot go on
#   count_from NAME FILE    adds the counts of the last "NAME: N passed, M failed"
#                           line in FILE (one failure when there is none)
#   rc_of CMD [ARG...]      runs CMD and leaves its exit status in RC (a
#                           failure does not stop the script)
#   say TEXT                progress, on standard error
# A command that fails outside these (and outside if, ||, &&) stops the
# script as a counted failure, with its summary line.
#
# Building:
#   cmake_tree [-DOPTION=...]   configures the shared CMake tree build/cmake
#                               (RelWithDebInfo; tests as found, no benchmarks);
#                               the log goes to build/cmake.log
#   cmake_build TARGET...       builds targets there (all when none)
#   ctest_run DIR [CTEST ARG...]  runs ctest in DIR and counts each test once
#                               (from its JUnit report); the verdict is ctest's
#                               exit code
#   build_jobs              how many jobs a build runs (the cores, at most 8)
#   build_module OUTDIR [CONFIGURE ARG...]  builds the PHP module from a clean
#                               copy of ext/halvok5; prints the path of halvok5.so
#   php_run [PHP ARG...]    runs php ($PHP, default php) reading no ini file,
#                           so that a module installed system-wide cannot
#                           interfere; loads mbstring when it is a shared module
set -Eeuo pipefail
trap '_stopped $? "$LINENO" "$BASH_COMMAND"' ERR
_stopped() {
  # Only the script itself: a failing command inside $(...) is its caller's business.
  [ "$BASHPID" = "$$" ] || return 0
  trap - ERR
  bad "stopped at line $2: '$3' exited $1"
  finish
}

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ROOT

_suite=${_suite:-$(basename "$0")}
_suite=${_suite#suite-}
_pass=0
_fail=0

suite() { _suite=$1; }
ok() { _pass=$((_pass + 1)); echo "ok   $1"; }
bad() {
  _fail=$((_fail + 1))
  echo "FAIL $1"
  if [ -n "${2:-}" ] && [ -f "$2" ]; then tail -n 20 "$2" | sed 's/^/     /'; fi
  return 0
}
check() {
  local text=$1
  shift
  if "$@"; then ok "$text"; else bad "$text"; fi
}
count() { _pass=$((_pass + $1)); _fail=$((_fail + $2)); }
finish() {
  echo "$_suite: $_pass passed, $_fail failed"
  [ "$_fail" -eq 0 ] && exit 0
  exit 1
}
give_up() {
  bad "$@"
  finish
}
say() { echo "== $*" >&2; }
rc_of() {
  RC=0
  "$@" || RC=$?
}

# The counts of a "NAME: N passed, M failed" line ($1 = NAME) in file $2 are
# added; when the line is missing, one failure named after the sub-run.
count_from() {
  local line
  line=$(grep -E "^$1: [0-9]+ passed, [0-9]+ failed" "$2" | tail -n 1 || true)
  if [ -z "$line" ]; then
    bad "$1 printed no summary line"
    return 0
  fi
  [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]
  count "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
}

CMAKE_TREE=$ROOT/build/cmake

cmake_tree() {
  mkdir -p "$ROOT/build"
  cmake -S "$ROOT" -B "$CMAKE_TREE" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVOK5_BENCH=OFF "$@" \
    >"$ROOT/build/cmake.log" 2>&1
}

cmake_build() {
  local targets=()
  local t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$CMAKE_TREE" -j"$(build_jobs)" "${targets[@]}" >>"$ROOT/build/cmake.log" 2>&1
}

build_jobs() {
  local n
  n=$(nproc)
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}

ctest_run() {
  local dir=$1
  shift
  local report="$dir/ctest-junit.xml" out="$dir/ctest.out" rc=0
  rm -f "$report"
  (cd "$dir" && ctest --output-on-failure -j"$(build_jobs)" --output-junit "$report" "$@") >"$out" 2>&1 || rc=$?
  grep -E '^[0-9]+% tests passed|\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception|Not Run' "$out" | tail -n 30 || true
  local tests=0 failures=0
  if [ -f "$report" ]; then
    local head
    head=$(awk '/<testsuite/ { f = 1 } f { printf "%s ", $0 } f && />/ { exit }' "$report")
    [[ $head =~ tests=\"([0-9]+)\" ]] && tests=${BASH_REMATCH[1]}
    [[ $head =~ failures=\"([0-9]+)\" ]] && failures=${BASH_REMATCH[1]}
  fi
  if [ "$tests" -eq 0 ]; then
    bad "ctest ran no tests in $dir" "$out"
    return 0
  fi
  count $((tests - failures)) "$failures"
  if [ "$rc" -ne 0 ] && [ "$failures" -eq 0 ]; then bad "ctest exited $rc" "$out"; fi
  return 0
}

build_module() {
  "$ROOT/scripts/build-module" "$@" | tail -n 1
}

php_run() {
  local php=${PHP:-php}
  local extra=()
  [ "$("$php" -n -r 'echo extension_loaded("mbstring") ? 1 : 0;')" = 1 ] || extra=(-d extension=mbstring)
  "$php" -n "${extra[@]}" "$@"
}
