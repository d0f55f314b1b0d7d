# What the benchmark scripts share; sourced by them, not run.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench_build FOLDER PROGRAM...: sets build to the folder's full path and
# stops the script unless every program named is built there.
bench_build() {
  build=$(realpath "$1")
  shift
  local program
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "build $* in $build first (-DVUZAD_BENCH=ON)" >&2; exit 2; }
  done
}
