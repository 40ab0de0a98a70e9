#!/usr/bin/env bash
# Runs several builds of the headless slicer on one scene, turn about, and prints the first series'
# vector-file stage and the whole job of each with their medians and best runs, and the ratio of
# each build's median stage to the first build's: the figures of all come from one run on one
# machine, so the machine's load falls on each alike.
#
#   bench/vector_file_side_by_side.sh <mesh.stl> <rounds> <tevk_slice>...
#
# Environment: PRINTER (default "TORVU", the first series' vector job), THICKNESS (default 0.05),
# COPIES (default 1: the mesh placed that many times, side by side as opened files are), REPAIR
# ("no" slices the mesh as it was read, as "Ignore" on "Defective Model" places it).
# The meshes: bench/make_writer_meshes.py (a sphere of 100,000 faces, a ring of 900 teeth, a
# lattice of 250 x 250 holes) and bench/make_supported_sphere.py.
set -euo pipefail
mesh=$1 rounds=$2
shift 2
exes=("$@")
printer=${PRINTER:-TORVU} thickness=${THICKNESS:-0.05}
meshes=()
for ((c = 0; c < ${COPIES:-1}; ++c)); do meshes+=("$mesh"); done
options=()
[ "${REPAIR:-yes}" = no ] && options+=(--no-repair)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
declare -a stage total
for ((r = 1; r <= rounds; ++r)); do
  for i in "${!exes[@]}"; do
    out=$("${exes[$i]}" --printer "$printer" --thickness "$thickness" "${options[@]}" --output "$dir/$i.job" \
      "${meshes[@]}" 2>/dev/null)
    v=$(sed -n 's/^stage vector file: \(.*\) ms$/\1/p' <<<"$out")
    t=$(sed -n 's/^total: \(.*\) ms$/\1/p' <<<"$out")
    stage[$i]+="$v "
    total[$i]+="$t "
    printf 'round %d, build %d: vector file %9.1f ms, job %9.1f ms\n' "$r" "$i" "$v" "$t"
  done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
best() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | head -1; }
first=$(median "${stage[0]}")
for i in "${!exes[@]}"; do
  m=$(median "${stage[$i]}")
  printf 'build %d: vector file median %s ms (best %s), %.2f times build 0; job median %s ms  (%s)\n' "$i" "$m" \
    "$(best "${stage[$i]}")" "$(awk -v a="$m" -v b="$first" 'BEGIN {print a / b}')" "$(median "${total[$i]}")" "${exes[$i]}"
done
