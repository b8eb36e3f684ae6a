#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/apt-packages.txt (as root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -vE '^\s*(#|$)' "$here/deps/apt-packages.txt")
# What the installed packages provide besides themselves (npm comes with some
# Node.js builds), read once: a `grep -q` at the end of a pipe would stop the
# pipe early and, under pipefail, count as not found.
provided=$(dpkg-query -W -f='${Status} ${Provides}\n' 2>/dev/null | grep "^install ok installed" || true)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] && continue
  grep -qE "[ ,]$p( |,|\$)" <<<"$provided" && continue
  missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
