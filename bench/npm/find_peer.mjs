// SPDX-License-Identifier: MIT
// The npm peer on a batch: m/z values from standard input (one a line), [M+H]+, 5 ppm,
// the ranges of argv[2], ion unsaturation -0.5..40 (M's RDBE 0..40); csv like
// quarvex-cli --find --format csv, a count on standard error (and each value's time with
// QUARVEX_PEER_TIMES=1).
import { readFileSync } from 'node:fs';

const module = await import('mf-finder');
const findMFs = module.findMFs ?? module.default.findMFs;
const ranges = process.argv[2] ?? 'C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3';
const values = readFileSync(0, 'utf8')
  .split('\n')
  .map((line) => line.trim())
  .filter((line) => line.length > 0)
  .map(Number);

let out = 'query_mz,formula,mz,error_ppm\n';
let total = 0;
const timed = process.env.QUARVEX_PEER_TIMES === '1';
for (const mz of values) {
  const start = performance.now();
  const result = await findMFs(mz, {
    ranges,
    precision: 5,
    ionizations: 'H+',
    filter: { unsaturation: { min: -0.5, max: 40 } },
  });
  if (timed) {
    const ms = (performance.now() - start).toFixed(1);
    process.stderr.write(`mf-finder: m/z ${mz}: ${result.mfs.length} candidates in ${ms} ms\n`);
  }
  for (const found of result.mfs) out += `${mz},${found.mf},${found.ms.em},${found.ms.ppm}\n`;
  total += result.mfs.length;
}
process.stdout.write(out);
process.stderr.write(`mf-finder: ${values.length} values, ${total} candidates\n`);
