#!/usr/bin/env bash
# Fails, listing each offending line, when a source of one layer includes
# (#include "...") a header of a higher layer. The layers, lowest first;
# folders on one line are one layer. A folder's subfolders (Testing/,
# VME/DataPipes/) belong to it. The shared test helpers in Testing/Common
# take the layer of the highest header they include themselves. Two headers
# of one name fail the check too (which one an include finds would depend on
# the include path), and so does a folder of Source/ without a layer.
set -euo pipefail
cd "$(dirname "$0")/.."

LAYERS=(
  "Source/Platform"
  "Source/Base"
  "Source/GPU"
  "Source/Widgets"
  "Source/Core"
  "Source/IO Source/vtkRUVO"
  "Source/Interaction"
  "Source/VME"
  "Source/Mapping"
  "Source/Operations"
  "Application"
)
COMMON=Testing/Common

for folder in Source/*/; do
  folder="${folder%/}"
  case " ${LAYERS[*]} " in
    *" $folder "*) ;;
    *)
      echo "check-layers: $folder has no layer in Scripts/check-layers.sh" >&2
      exit 1
      ;;
  esac
done
SOURCES=(-name '*.h' -o -name '*.hpp' -o -name '*.txx' -o -name '*.cpp' -o -name '*.cxx')

# "<layer> <path>" for every source of every layer, then of Testing/Common
# (layer -1: computed from its includes).
files() {
  local rank=0 folder
  for line in "${LAYERS[@]}"; do
    for folder in $line; do
      find "$folder" -type d -name Data -prune -o -type f \( "${SOURCES[@]}" \) -print |
        sed "s|^|$rank |"
    done
    rank=$((rank + 1))
  done
  find "$COMMON" -type f \( "${SOURCES[@]}" \) -print | sed 's|^|-1 |'
}

# The quoted includes as "<path>:<line>:<included name>", Testing/Common's
# first so their layers are known before anything that includes them.
includes() {
  files | sort -k1,1n | cut -d' ' -f2- |
    xargs -d '\n' grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    sed -E 's|^([^:]*):([0-9]+):.*include[[:space:]]*"([^"]*)".*|\1:\2:\3|' || true
}

names=$(IFS='|' && echo "${LAYERS[*]}")
awk -v names="$names" '
  function normalize(path,    n, parts, out, i, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
      out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  function dirname(path) { return sub(/\/[^\/]*$/, "", path) ? path : "." }
  function basename(path) { sub(/.*\//, "", path); return path }
  # The file an include names: beside the includer first, then by name.
  function resolve(from, name,    p) {
    p = normalize(dirname(from) "/" name)
    if (p in rank) return p
    if (basename(name) in byName) return byName[basename(name)]
    return ""
  }
  BEGIN { split(names, layerName, "|") }
  FNR == NR {
    path = substr($0, index($0, " ") + 1)
    rank[path] = $1 + 0
    if (path ~ /\.(cpp|cxx)$/) next
    # Which of two headers of one name an include finds depends on the
    # include path: the check refuses to guess.
    if (basename(path) in byName) {
      printf "two headers named %s: %s and %s\n", basename(path), byName[basename(path)], path
      bad++
    }
    byName[basename(path)] = path
    next
  }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    name = substr(rest, length(line) + 2)
    target = resolve(file, name)
    if (target == "") next
    to = rank[target] < 0 ? common[target] + 0 : rank[target]
    checked++
    if (rank[file] < 0) {
      # A shared test helper: its layer is the highest it includes.
      if (to > common[file]) common[file] = to
      next
    }
    if (to > rank[file]) {
      printf "%s:%s: includes %s (layer %s, above %s)\n", file, line, target,
        layerName[to + 1], layerName[rank[file] + 1]
      bad++
    }
  }
  END {
    if (bad) {
      printf "check-layers: %d fault(s)\n", bad
      exit 1
    }
    printf "check-layers: %d includes of our headers, none to a higher layer\n", checked
  }
' <(files) <(includes)
