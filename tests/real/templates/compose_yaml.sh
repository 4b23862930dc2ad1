#!/bin/sh
# Reads both Compose files, rendered for shop-app, with a real YAML reader.
#   compose_yaml.sh TEMPLATE_PRINT
set -eu
helper=$1
here=$(dirname "$0")

# The Debian package python3-yaml serves the system's python3; any python3
# on PATH that has the module serves as well.
python=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import yaml' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "FAIL: no python3 with the yaml module: install the Debian package python3-yaml (apt-get install python3-yaml)" >&2
  exit 1
fi
exec "$python" "$here/compose_yaml.py" "$helper"
