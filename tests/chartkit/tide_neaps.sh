#!/bin/sh
# The outside reference of the harmonic tide tests: @neaps/tide-predictor
# (MIT), installed with npm into the build folder the first time.
#   tide_neaps.sh CACHE_DIR < request.json
# The request: {"constituents": [{"name", "amplitude", "phase"}], "offset",
# "start" (ISO), "hours", "seconds" (between samples)}; the answer: one line
# per timeline point "T time level", then one per extreme "H|L time level"
# (times in seconds since 1970).
set -e
cache="$1"
mkdir -p "$cache"
# One installer at a time (tests of several folders share the cache).
(
  flock 9
  if [ ! -d "$cache/node_modules/@neaps/tide-predictor" ]; then
    npm install --prefix "$cache" --no-audit --no-fund --silent @neaps/tide-predictor >/dev/null 2>&1
  fi
) 9>"$cache/.install.lock"
cat > "$cache/run.$$.mjs" <<'JS'
import { createTidePredictor } from "@neaps/tide-predictor";
let text = "";
process.stdin.on("data", (d) => (text += d));
process.stdin.on("end", () => {
  const r = JSON.parse(text);
  const p = createTidePredictor(r.constituents, { nodeCorrections: "schureman", offset: r.offset });
  const start = new Date(r.start), end = new Date(start.getTime() + r.hours * 3600 * 1000);
  for (const x of p.getTimelinePrediction({ start, end, timeFidelity: r.seconds }))
    console.log("T", x.time.getTime() / 1000, x.level);
  for (const x of p.getExtremesPrediction({ start, end }))
    console.log(x.high ? "H" : "L", x.time.getTime() / 1000, x.level);
});
JS
cd "$cache"
status=0
node "run.$$.mjs" || status=$?
rm -f "run.$$.mjs"
exit $status
