#!/usr/bin/env bash
# Runs several builds of the headless slicer on one mesh, turn about, and prints the layer stage and
# the whole job of each with their medians: the figures of all come from one run on one machine.
#
#   bench/slice_stages_side_by_side.sh <mesh.stl> <rounds> <tevk_slice>...
#
# Environment: PRINTER (default "TORVU", the first series' vector job), THICKNESS (default 0.05),
# COPIES (default 1: the mesh placed that many times, side by side as opened files are), REPAIR
# ("no" slices the mesh as it was read, as "Ignore" on "Defective Model" places it).
# The jobs of the last round are compared byte for byte with the first build's.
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
declare -a layers total
for ((r = 1; r <= rounds; ++r)); do
  for i in "${!exes[@]}"; do
    out=$("${exes[$i]}" --printer "$printer" --thickness "$thickness" "${options[@]}" --output "$dir/$i.job" \
      "${meshes[@]}")
    l=$(sed -n 's/^stage layers: \(.*\) ms$/\1/p' <<<"$out")
    t=$(sed -n 's/^total: \(.*\) ms$/\1/p' <<<"$out")
    layers[$i]+="$l "
    total[$i]+="$t "
    printf 'round %d, build %d: layer stage %8.1f ms, job %8.1f ms\n' "$r" "$i" "$l" "$t"
  done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for i in "${!exes[@]}"; do
  same=""
  if ((i > 0)); then
    if cmp -s "$dir/0.job" "$dir/$i.job"; then same=", job the same bytes as build 0"; else same=", job differs from build 0"; fi
  fi
  printf 'build %d: median layer stage %s ms, median job %s ms%s  (%s)\n' "$i" "$(median "${layers[$i]}")" \
    "$(median "${total[$i]}")" "$same" "${exes[$i]}"
done
