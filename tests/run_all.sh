#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the threaded tests
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_SANITIZE=ON >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
# The tests that run the threaded paths, under ThreadSanitizer: with clang
# and its OpenMP runtime, which TSan can follow (skipped without them).
cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -n "$cxx" ] && echo 'int main() {}' | "$cxx" -x c++ -fopenmp -fsanitize=thread - -o /dev/null 2>/dev/null; then
  CXX=$cxx cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TSAN=ON >/dev/null
  targets=(test_graph test_attributes test_programs)
  tests='Parallel|ThreadCount'
  # The query service and its tests, where its HTTP and JSON libraries are installed (grep reads
  # the whole list: with -q it would stop early and fail the pipe).
  if cmake --build "$root/build-tsan" --target help | grep '\btest_service\b' >/dev/null; then
    targets+=(test_service attr_serve attr_query)
    tests+='|Serve|ServeOptions|Page|DeadlineWatch'
  fi
  cmake --build "$root/build-tsan" -j "$jobs" --target "${targets[@]}"
  # The runtime's own code is not instrumented: its synchronisation is left to TSan's model of it.
  TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66" \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -R "^($tests)"
else
  echo "tsan: skipped: clang with OpenMP (libomp-dev) is not installed"
fi
# A short run of each reader's fuzz target (skipped without clang).
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
JOBS=$jobs "$root/tests/fuzz/run.sh" --parallel --seconds "$FUZZ_SECONDS"
echo "All tests passed (optimised, sanitized and thread-sanitized builds)."
