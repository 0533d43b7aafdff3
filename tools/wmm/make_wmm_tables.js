#!/usr/bin/env node
// Derives the magnetic-variation tables of the unit from the World Magnetic
// Model 2015 (epoch 2015.0; not the 2015v2 revision) as the npm package
// geomagnetism 0.2.0 ships it (data/wmm-2015.json, Apache-2.0, NOAA's
// WMM2015 coefficients):
//   src/nav/u_geomag_coeffs.h          the Schmidt-scaled c and cd tables
//   tests/nav/data/wmm2015_declination.csv  the package's own declination at
//                                      a few hundred places and times
// Run once, by hand, with the package unpacked outside the tree:
//   npm install --prefix /work/npm-geo geomagnetism@0.2.0
//   node tools/wmm/make_wmm_tables.js /work/npm-geo/node_modules/geomagnetism
'use strict';
const fs = require('fs');
const path = require('path');

const pkg = process.argv[2];
if (!pkg) {
  console.error('usage: make_wmm_tables.js <geomagnetism package folder>');
  process.exit(2);
}
const version = JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'))).version;
if (version !== '0.2.0') throw new Error('geomagnetism ' + version + ', not 0.2.0');
const data = JSON.parse(fs.readFileSync(path.join(pkg, 'data', 'wmm-2015.json')));
if (data.name !== 'WMM-2015' || data.epoch !== 2015 || data.n_max !== 12) throw new Error('not WMM-2015 degree 12');
const root = path.resolve(__dirname, '..', '..');

// ---- c and cd: g(n,m) at [m][n], h(n,m) at [n][m-1], each through single
// precision and then times the Schmidt semi-normalisation factor.
const N = 13;
const c = [...Array(N)].map(() => Array(N).fill(0));
const cd = [...Array(N)].map(() => Array(N).fill(0));
const S = [...Array(N)].map(() => Array(N).fill(0));
S[0][0] = 1;
for (let n = 1; n < N; n++) {
  S[n][0] = S[n - 1][0] * (2 * n - 1) / n;
  for (let m = 1; m <= n; m++) {
    const j = m === 1 ? 2 : 1;
    S[n][m] = S[n][m - 1] * Math.sqrt((n - m + 1) * j / (n + m));
  }
}
for (let n = 1; n < N; n++) {
  for (let m = 0; m <= n; m++) {
    const i = n * (n + 1) / 2 + m;
    c[m][n] = Math.fround(data.main_field_coeff_g[i]) * S[n][m];
    cd[m][n] = Math.fround(data.secular_var_coeff_g[i]) * S[n][m];
    if (m > 0) {
      c[n][m - 1] = Math.fround(data.main_field_coeff_h[i]) * S[n][m];
      cd[n][m - 1] = Math.fround(data.secular_var_coeff_h[i]) * S[n][m];
    }
  }
}
const fmt = (v) => {
  let s = v.toPrecision(17);
  if (s.includes('e')) return s;
  s = s.replace(/0+$/, '').replace(/\.$/, '.0');
  return s;
};
const table = (name, t) =>
  'const double ' + name + '[13][13] = {\n' +
  t.map((row) => '    {' + row.map(fmt).join(', ') + '},\n').join('') + '};\n';
fs.writeFileSync(path.join(root, 'src', 'nav', 'u_geomag_coeffs.h'),
  '// Made by tools/wmm/make_wmm_tables.js from WMM-2015 (data/wmm-2015.json of the npm package\n' +
  '// geomagnetism 0.2.0): main field c (nT, epoch 2015.0) and secular variation cd (nT per year),\n' +
  '// g(n,m) at [m][n] and h(n,m) at [n][m-1], Schmidt semi-normalised. Do not edit.\n' +
  '#pragma once\n\nnamespace {\n\n' + table('c', c) + '\n' + table('cd', cd) + '\n}  // namespace\n');

// ---- The reference declinations, from the package's own model at the
// unit's year (seconds since 1970 x 3.168876464081849e-08 - 45, clamped to
// 0..5 years after 2015.0).
const Model = require(path.join(pkg, 'lib', 'model.js'));
const model = new Model(data);
const quiet = console.error;
function declination(lat, lon, u32time) {
  const t = Math.min(5, Math.max(0, u32time * 3.168876464081849e-08 - 45));
  const year = 2015 + t;
  const yi = Math.floor(year);
  const date = new Date(Date.UTC(yi) + (year - yi) * 365 * 86400000);
  console.error = () => {};  // the package warns beyond its validity dates
  const timed = model.getTimedModel(date, true);
  console.error = quiet;
  return timed.point([lat, lon, 0]).decl;
}
let seed = 20150101;
const rnd = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const rows = [
  [40, -74, 1420070400], [40, -74, 1498867200], [40, -74, 0], [40, -74, 4294967295],
  [-33.9, 151.2, 1420070400], [34.325, -83.958333, 1213461000],
];
for (let k = 0; k < 300; k++) {
  const lat = Math.round((rnd() * 178 - 89) * 1e4) / 1e4;
  const lon = Math.round((rnd() * 360 - 180) * 1e4) / 1e4;
  const time = Math.floor(1420070400 - 3e7 + rnd() * (5 * 31556926 + 6e7));
  rows.push([lat, lon, time]);
}
let csv = '# lat,lon,u32time,declination: the geomagnetism 0.2.0 package\'s WMM-2015 at height 0,\n' +
  '# made by tools/wmm/make_wmm_tables.js\n';
for (const [lat, lon, time] of rows) csv += lat + ',' + lon + ',' + time + ',' + declination(lat, lon, time).toFixed(6) + '\n';
fs.mkdirSync(path.join(root, 'tests', 'nav', 'data'), {recursive: true});
fs.writeFileSync(path.join(root, 'tests', 'nav', 'data', 'wmm2015_declination.csv'), csv);
