#!/usr/bin/env bash
# pelorin-cli quality against a plain Python loop (OpenCV reads, then the same index: centre
# 400 x 400 window, median 5, Laplacian, standard deviation over the window's mean, in
# thousandths, two decimals), whole processes, on 50 scans of
# 1000 x 1000 16-bit PNG. Needs python3-opencv, which only this measurement uses (not in
# scripts/deps). Prints the best of 5 runs of each.
#   bench/quality_vs_python.sh [build/pelorin-cli]
set -euo pipefail
cli=${1:-build/pelorin-cli}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

/usr/bin/python3 - "$dir" <<'PY'
import sys
import numpy as np
from PIL import Image
# A limb-darkened disk with granulation-like texture and read noise, as ORVA writes its scans.
rng = np.random.default_rng(1)
y, x = np.mgrid[0:1000, 0:1000]
r = np.hypot(x - 500, y - 500) / 440.0
disk = np.where(r < 1, 1 - 0.6 * (1 - np.sqrt(np.clip(1 - r * r, 0, 1))), 0.02)
for i in range(50):
    texture = 1 + 0.03 * rng.standard_normal((1000, 1000))
    img = np.clip(disk * texture * 50000 + rng.normal(0, 200, (1000, 1000)), 0, 65535).astype(np.uint16)
    Image.fromarray(img.astype(np.int32), "I").convert("I;16").save(f"{sys.argv[1]}/_sun_{i:03d}_disk.png")
PY

cat > "$dir/loop.py" <<'PY'
import sys
import cv2
import numpy as np
for path in sys.argv[1:]:
    img = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    cy, cx = img.shape[0] // 2, img.shape[1] // 2
    win = img[max(0, cy - 200):cy + 200, max(0, cx - 200):cx + 200]
    med = cv2.medianBlur(win, 5)
    lap = cv2.Laplacian(med, cv2.CV_64F)
    mean = float(np.mean(med))
    print("%.2f" % (1000 * np.std(lap) / mean if mean > 0 else 0.0), path)
PY

best() {  # best wall time of 5 runs, in seconds
  local t b=999
  for _ in 1 2 3 4 5; do
    t=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>&1; } 2>&1 )
    b=$(echo "$t $b" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  echo "$b"
}
files=("$dir"/*.png)
cli_s=$(best "$cli" quality "${files[@]}")
py_s=$(best /usr/bin/python3 "$dir/loop.py" "${files[@]}")
# Both give the same indices.
diff <("$cli" quality "${files[@]}" | awk '{print $1}') <(/usr/bin/python3 "$dir/loop.py" "${files[@]}" | awk '{print $1}') >/dev/null \
  && same=yes || same=no
echo "50 PNG 1000x1000 16-bit: pelorin-cli quality ${cli_s} s, Python + OpenCV ${py_s} s," \
     "ratio $(awk -v a="$py_s" -v b="$cli_s" 'BEGIN {printf "%.2f", a / b}'), same indices: $same"
