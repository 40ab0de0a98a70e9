#!/usr/bin/env bash
# Runs several builds of the headless slicer on one mesh, turn about, and prints one stage and the
# whole job of each with their medians and best runs, and the ratio of each build's median stage to
# the first build's: the figures of all come from one run on one machine, so the machine's load
# falls on each alike.
#
#   bench/slice_stages_side_by_side.sh <mesh.stl> <rounds> <tevk_slice>...
#
# Environment: STAGE (default "layers"; "vector file" for the first series' writer, or any stage
# tevk_slice names), PRINTER (default "TORVU", the first series' vector job), THICKNESS (default
# 0.05), COPIES (default 1: the mesh placed that many times, side by side as opened files are),
# REPAIR ("no" slices the mesh as it was read, as "Ignore" on "Defective Model" places it).
# The jobs of the last round are compared byte for byte with the first build's.
# The meshes: bench/make_writer_meshes.py (a sphere of 100,000 faces, a ring of 900 teeth, a
# lattice of 250 x 250 holes) and bench/make_supported_sphere.py.
set -euo pipefail
mesh=$1 rounds=$2
shift 2
exes=("$@")
stageName=${STAGE:-layers}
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
    s=$(sed -n "s/^stage $stageName: \\(.*\\) ms\$/\\1/p" <<<"$out")
    t=$(sed -n 's/^total: \(.*\) ms$/\1/p' <<<"$out")
    stage[$i]+="$s "
    total[$i]+="$t "
    printf 'round %d, build %d: %s stage %9.1f ms, job %9.1f ms\n' "$r" "$i" "$stageName" "$s" "$t"
  done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
best() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | head -1; }
first=$(median "${stage[0]}")
for i in "${!exes[@]}"; do
  same=""
  if ((i > 0)); then
    if cmp -s "$dir/0.job" "$dir/$i.job"; then same=", job the same bytes as build 0"; else same=", job differs from build 0"; fi
  fi
  m=$(median "${stage[$i]}")
  printf 'build %d: %s stage median %s ms (best %s), %.2f times build 0; job median %s ms%s  (%s)\n' "$i" \
    "$stageName" "$m" "$(best "${stage[$i]}")" "$(awk -v a="$m" -v b="$first" 'BEGIN {print a / b}')" \
    "$(median "${total[$i]}")" "$same" "${exes[$i]}"
done
