# What bench/run and bench/share_run.sh share. Sourced, from the top of the
# repository.

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "–" }'; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }

# Builds the Windows fenmarrow_bench.exe and makes a Wine prefix for it in
# build/bench-windows; sets winexe. One Wine server stays up for all runs,
# as on a desktop where Wine is already running.
wine_prepare() {
  local winbuild=build/bench-windows
  cmake -S . -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DFENMARROW_BUILD_TESTS=OFF >/dev/null
  cmake --build "$winbuild" -j "$(nproc)" --target fenmarrow_bench >/dev/null
  export WINEPREFIX="$PWD/$winbuild/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/.fenmarrow-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.fenmarrow-ready"
  fi
  wineserver -p >/dev/null 2>&1 || true  # one may be up already
  winexe="$winbuild/fenmarrow_bench.exe"
}

# The Windows path of a Linux path through Wine's Z: drive, built here:
# winepath cuts paths at 260 characters.
wine_path() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }

# Writes `table` into bench/results.md between the markers for `preset`,
# adding a section for it when there is none.
record_table() {
  local preset=$1 table=$2
  local results=bench/results.md
  [ -f "$results" ] || printf '# Benchmark results\n' > "$results"
  local start="<!-- bench:$preset:start -->"
  local end="<!-- bench:$preset:end -->"
  if ! grep -qF "$start" "$results"; then
    printf '\n## %s\n\n%s\n%s\n' "$preset" "$start" "$end" >> "$results"
  fi
  awk -v start="$start" -v end="$end" -v table="$table" '
    $0 == start { print; print table; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' "$results" > "$results.tmp"
  mv "$results.tmp" "$results"
}
