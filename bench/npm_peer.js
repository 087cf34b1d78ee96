// SPDX-License-Identifier: MIT
// The npm peer of the profile benchmark: cheminfo's isotopic-distribution, getGaussian with
// fwhm = m / R, on the cases of quarvex_high_res_bench's Profile/ rows. Installed by
// bench/high_res_bench.sh into bench/npm (never needed by the tests).
// Prints one line per case: name, milliseconds per call (median of the timed runs), points.
'use strict';
const path = require('path');
const { IsotopicDistribution } = require(path.join(__dirname, 'npm', 'node_modules', 'isotopic-distribution'));

const cases = [
  { name: 'caffeine_MH/60000', mf: 'C8H10N4O2', ionizations: 'H+', r: 60000 },
  { name: 'caffeine_MH/500000', mf: 'C8H10N4O2', ionizations: 'H+', r: 500000 },
  { name: 'insulin/100000', mf: 'C257H383N65O77S6', r: 100000 },
  { name: 'albumin/100000', mf: 'C2934H4615N781O897S39', r: 100000 },
  { name: 'antibody/100000', mf: 'C6464H9950N1706O2014S44', r: 100000 },
  { name: 'assembly/10000', mf: 'C50000H80000N14000O15000S400', r: 10000 },
];

// The whole calculation, from the formula to the sampled curve.
function once(c) {
  const distribution = new IsotopicDistribution(c.mf, { ionizations: c.ionizations, fwhm: c.fwhm });
  return distribution.getGaussian();
}

for (const c of cases) {
  // the monoisotopic m/z sets the width, as a TOF's constant R does
  c.fwhm = new IsotopicDistribution(c.mf, { ionizations: c.ionizations }).getTable()[0].x / c.r;
  let points = 0;
  for (let i = 0; i < 3; i++) points = once(c).x.length;  // warm-up
  const times = [];
  const deadline = Date.now() + 2000;
  while (times.length < 5 || (Date.now() < deadline && times.length < 200)) {
    const t0 = process.hrtime.bigint();
    once(c);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(`Profile/npm-isotopic-distribution/${c.name}\t${times[Math.floor(times.length / 2)].toFixed(3)} ms\tpoints=${points}`);
}
