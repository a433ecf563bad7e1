# Fuzz builds and reporting shared by scripts/test and scripts/fuzz (sourced after env.sh).
# Every program in <build>/fuzzers is a target; fuzz/corpus/<target>/ holds its kept inputs.
# build/fuzz is the clang build, where libFuzzer drives the targets (scripts/fuzz); CI runs
# them in the g++ sanitizer tree (build/asan) with the replay driver (fuzz/common/ReplayMain.cpp).

FUZZ_BUILD="$ROOT/build/fuzz"
FUZZ_KEPT="$ROOT/fuzz/corpus"

fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPM_SANITIZE=address,undefined -DPM_BUILD_TESTS=OFF -DPM_BUILD_FUZZ=ON -DPM_LLD=ON >/dev/null
  cmake --build "$FUZZ_BUILD" --target fuzzers -j "$JOBS"
}

# fuzz_targets <build> [filter]: the targets built in <build> whose name holds the filter.
fuzz_targets() {
  local f
  for f in "$1"/fuzzers/*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    [[ "$(basename "$f")" == *"${2:-}"* ]] && echo "$f"
  done
}

# fuzz_report <log>: the error text of a failed run (from the first sanitizer or driver
# report to the end, without the progress lines), then the input that caused it.
fuzz_report() {
  local log="$1"
  awk '/^==[0-9]+==|runtime error:|^ERROR: libFuzzer|^INFO: libFuzzer: |deadly signal|^[^ ]*: Assertion/ { on = 1 }
       on && !/^#[0-9]+\t/' "$log"
  if ! grep -qE '^==[0-9]+==|runtime error:|^ERROR: libFuzzer|deadly signal' "$log"; then
    echo "(no sanitizer report; last lines of $log)"
    tail -n 40 "$log"
  fi
  local input
  input="$(sed -n 's/^.*Test unit written to //p' "$log" | tail -n 1)"
  if [ -n "$input" ]; then
    echo "reproducer: $input (keep it: cp it into fuzz/corpus/$(basename "$(dirname "$log")")/)"
  else
    input="$(sed -n 's/^Running: //p' "$log" | tail -n 1)"
    if [ -n "$input" ]; then echo "reproducer: $input"; fi
  fi
  echo "full log: $log"
}

# fuzz_figures <log>: a run's closing figures: libFuzzer's DONE line, or in fork mode (-fork=N)
# the last of the parent's progress lines (runs, coverage, corpus, oom/timeout/crash counts, time).
fuzz_figures() {
  grep -E '^#[0-9]+[[:space:]]+DONE|^#[0-9]+: cov: ' "$1" | tail -n 1 || true
}

# fuzz_artifacts <dir> <crashes|slow> [newer-than file]: what libFuzzer left in <dir>: inputs
# that crashed, leaked, timed out or ran out of memory, or slow units (slower than
# -report_slow_units, not failures; kept to look at, not for the corpus).
fuzz_artifacts() {
  local dir="$1" kind="$2" newer="${3:-}" p f
  local -a prefixes=(crash- leak- timeout- oom-)
  [ "$kind" = slow ] && prefixes=(slow-unit-)
  for p in "${prefixes[@]}"; do
    for f in "$dir/$p"*; do
      [ -f "$f" ] || continue
      [ -n "$newer" ] && ! [ "$f" -nt "$newer" ] && continue
      echo "$f"
    done
  done
}
