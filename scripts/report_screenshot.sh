#!/usr/bin/env bash
# Takes a picture of a balance report (the report.html that `tigerhunt sim` writes) as a PNG, in
# headless Chromium, installing Debian's chromium package first when it is missing.
#   scripts/report_screenshot.sh REPORT_DIR OUT.png [WIDTHxHEIGHT]
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 REPORT_DIR OUT.png [WIDTHxHEIGHT]" >&2
  exit 2
fi
report_dir=$1
out=$2
size=${3:-1280x2400}
if ! [[ $size =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "$0: the size is WIDTHxHEIGHT, e.g. 1280x2400" >&2
  exit 2
fi
page=$report_dir/report.html
if [ ! -f "$page" ]; then
  echo "$0: no report.html in $report_dir" >&2
  exit 1
fi

browser=
for b in chromium chromium-browser; do
  if command -v "$b" >/dev/null 2>&1; then browser=$b; break; fi
done
if [ -z "$browser" ]; then
  . "$(dirname "$0")/lib/packages.sh"
  install_missing -- chromium fonts-dejavu-core >/dev/null
  browser=chromium
fi

page_url="file://$(realpath "$page")"
out_abs=$(realpath -m "$out")
mkdir -p "$(dirname "$out_abs")"
rm -f "$out_abs"
# A profile of its own, so that a browser the user has open is left alone; gone afterwards.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
  --window-size="${size/x/,}" --screenshot="$out_abs" "$page_url" >/dev/null 2>&1 || true
if [ ! -s "$out_abs" ]; then
  echo "$0: $browser wrote no picture of $page" >&2
  exit 1
fi
echo "$out_abs"
